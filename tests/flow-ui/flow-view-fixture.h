#pragma once
// The view fixture of the kit's tests with the flow, settings and help module
// registered too; a body that uses them starts with "import Pellowmar.FlowUi".
#include "flow-ui/quick/flow-ui-registration.h"
#include "tests/ui/view-fixture.h"

namespace pellowmar::test {

class FlowViewFixture : public ViewFixture {
protected:
    FlowViewFixture() { prepareFlowViewEngine(*engine); }

    // Shows the view and waits until the application is active, then forgets
    // what the view asked of the model on the way (the settings page measures
    // local data each time the application becomes active).
    QQuickItem* showActive(const QString& body, QSize size = {760, 640});
    // Clicks the centre of the named item.
    void click(const char* objectName);
};

} // namespace pellowmar::test
