// The model's tests draw portraits and read QML, so the program runs a
// QGuiApplication (offscreen) from the start; every other helper then finds it.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            application_ = new QGuiApplication(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[12] = "model-tests";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication* application_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
