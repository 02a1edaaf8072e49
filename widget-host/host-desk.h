#pragma once
// What the host shows on the desktop and how a person works it with the mouse
// and keyboard: a window for every placed widget, each widget's menu and
// editor, and the gallery that adds widgets at the next free spot. Every
// change goes through the control, which checks and saves it; the desk follows
// the control's news.
#include "text/ui-language.h"
#include "widget-host/configuration-intents.h"
#include "widget-host/host-clock.h"
#include "widget-host/widget-spot.h"

#include <QList>
#include <QPointer>
#include <QPoint>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMenu;
class QMessageBox;

namespace pellowmar {

class GalleryWindow;
class WidgetEditor;
class WidgetExtension;
class WidgetHostControl;
class WidgetWindow;
enum class HostFamily;

class HostDesk {
public:
    // The app's windows now, in the host's points; the gallery and new widgets
    // keep out of their way.
    using AppWindows = std::function<QList<QRect>()>;

    HostDesk(const WidgetExtension& extension, ConfigurationIntents intents, WidgetHostControl& control,
        AppWindows appWindows = {}, HostClock& clock = systemHostClock());
    ~HostDesk();
    HostDesk(const HostDesk&) = delete;
    HostDesk& operator=(const HostDesk&) = delete;

    // Brings the windows in line with the control's widgets; a widget whose
    // configuration changed asks for its timeline again.
    void syncWindows();
    // Asks every widget's timeline again and redraws; within a second of the
    // last reload, once that second is over.
    void reloadAllTimelines();
    // Shows the gallery beside the app's window. `shape` is the grid the next
    // widgets are for, as the app asked; without it the last one asked holds.
    // A request within a second of the last one leaves an open gallery as it
    // is: a burst of requests presents it once.
    void showGallery(std::optional<WidgetGroupShape> shape = std::nullopt);

    // Adds a widget of `kind` in `family` at the next free spot of the screen
    // under the pointer; answers what went wrong, in the person's words.
    std::optional<QString> addWidget(const QString& kind, HostFamily family);
    void openMenu(int id, QPoint at);
    void editWidget(int id);
    void removeWidget(int id);
    // A widget dragged to `position`: saved there (or where it snaps), or,
    // when the change cannot be saved, put back where it was saved and the
    // person told why.
    void dropWidget(int id, QPoint position);

    // Whether every widget the host shows stands on the desktop with its
    // picture (true for none). A widget's window shows only once its picture
    // is drawn, which takes seconds after the host starts or a widget is
    // added.
    bool everyWidgetShown() const;
    // Whether, besides, every widget shows the picture of its current entry:
    // no reload waits for its turn and no picture is being drawn. A picture
    // that could not be drawn leaves the one shown before, and counts as
    // drawn: nothing more will come of it until the next reload.
    bool everyWidgetDrawn() const;

    // What is shown now, for tests.
    WidgetWindow* window(int id) const;
    GalleryWindow* gallery() const { return gallery_.get(); }
    // The widget's open editor, if any.
    WidgetEditor* editor(int id) const;
    QMenu* menu() const;
    // The box that tells a problem no window of ours can say, while it is open.
    QMessageBox* problemBox() const;

private:
    // The control's answer to a change made here; a refusal is logged and
    // comes back as what the person should read.
    std::optional<QString> change(const QJsonObject& request);
    // What the person reads of the control's refusal `reply`.
    QString refusalText(const QJsonObject& reply) const;
    // Tells a problem with something the person did where no window of ours
    // can say it.
    void showProblem(const QString& text);
    void reloadNow();

    const WidgetExtension& extension_;
    ConfigurationIntents intents_;
    WidgetHostControl& control_;
    AppWindows appWindows_;
    HostClock& clock_;
    std::optional<HostClock::TimePoint> lastGalleryRequest_;
    std::optional<HostClock::TimePoint> lastReload_;
    std::unique_ptr<HostTimer> pendingReload_;
    WidgetGroupShape group_;
    std::map<int, std::unique_ptr<WidgetWindow>> windows_;
    std::unique_ptr<GalleryWindow> gallery_;
    // The language the gallery was worded in.
    std::optional<UILanguage> galleryLanguage_;
    std::map<int, QPointer<WidgetEditor>> editors_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> problem_;
};

} // namespace pellowmar
