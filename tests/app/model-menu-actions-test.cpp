// The status menu's "Locate widgets again" on every page the window can show
// when the menu is opened: a relocation over the scripted desktop that returns
// to the settings when it was asked from there, else to the home page, and
// says that the widgets were found.
#include "app/model-menu-actions.h"

#include "model/model-state.h"
#include "tests/model/locate-desk.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using test::LocateDesk;

struct MenuPageCase {
    const char* name;
    AppPage page;
    AppPage returnsTo;
};

void PrintTo(const MenuPageCase& c, std::ostream* out) { *out << c.name; }

class MenuRelocate : public ::testing::TestWithParam<MenuPageCase> {};

TEST_P(MenuRelocate, locatesAndReturnsToItsPageWithTheNotice)
{
    const MenuPageCase& c = GetParam();
    LocateDesk desk;
    desk.drawWidgets();
    const auto model = desk.start();
    model->openPage(c.page);
    ASSERT_EQ(model->state().page, c.page);

    relocateFromMenu(*model);
    EXPECT_EQ(model->state().lastKind, LocateKind::relocate(c.returnsTo));
    EXPECT_EQ(model->state().page, AppPage::Locating);
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(s.located);
    EXPECT_EQ(s.detectionStep, DetectionStep::Complete);
    EXPECT_EQ(s.page, c.returnsTo);
    EXPECT_EQ(s.notice, "位置已更新");
}

INSTANTIATE_TEST_SUITE_P(Pages, MenuRelocate,
    ::testing::Values(MenuPageCase {"home", AppPage::Desktop, AppPage::Desktop},
        MenuPageCase {"settings", AppPage::Settings, AppPage::Settings},
        MenuPageCase {"account", AppPage::Account, AppPage::Desktop},
        MenuPageCase {"help", AppPage::Help, AppPage::Desktop}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing published, or a draft not yet applied: the menu says why instead of
// locating, on whatever page it was asked.
TEST(MenuRelocate, tellsWhyItCannotLocate)
{
    for (const AppPage page : {AppPage::Desktop, AppPage::Settings}) {
        SCOPED_TRACE(static_cast<int>(page));
        {
            test::ModelFixture fixture;
            const auto model = fixture.start();
            model->openPage(page);
            relocateFromMenu(*model);
            EXPECT_EQ(model->state().notice, "还没有布置小组件");
            EXPECT_EQ(model->state().page, page);
            EXPECT_FALSE(model->state().busy);
        }
        LocateDesk desk;
        desk.fixture.store.saveDraft(DesktopDraft {"alpha", {2, 2}, {4, 3, 2, 1}, {}, {}});
        const auto model = desk.start();
        model->openPage(page);
        relocateFromMenu(*model);
        EXPECT_EQ(model->state().page, AppPage::Desktop);
        EXPECT_EQ(model->state().notice, "搭配已修改，请应用并检测当前方案。");
        EXPECT_FALSE(model->state().busy);
    }
}

} // namespace
} // namespace pellowmar
