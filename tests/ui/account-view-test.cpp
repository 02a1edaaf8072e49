// The account page in an offscreen window: which controls it shows and enables
// for a state of the account, given as it is.
#include "account-ui/quick/account-views.h"
#include "tests/ui/account-states.h"
#include "tests/ui/view-fixture.h"

#include <QTest>

namespace pellowmar::test {
namespace {

class AccountViewTest : public ViewFixture {
protected:
    AccountViewTest()
    {
        // The Account QML types are registered before any view that imports them is shown.
        registerAccountViews();
    }

    // hasCredential follows whether an account is given, so passing std::nullopt yields a
    // signed-out state. All three providers are listed and marked true.
    static AccountPageInputs inputs(AccountStore::Page page, std::optional<PellowmarAccount> account, bool pending = false)
    {
        AccountPageInputs in;
        in.page = page;
        in.account = std::move(account);
        in.hasCredential = in.account.has_value();
        in.hasPendingFlow = pending;
        in.providers = {{"apple", true}, {"google", true}, {"passkey", true}};
        return in;
    }

    void showAccount(AccountPageInputs in, const char* section = "all", std::string siteOrigin = "https://pellowmar.example")
    {
        // The view object is parented to `model`, so it lives as long as the fixture's model. It
        // is put into the model's answers, where the AccountPage below binds to it.
        QObject* account = shownAccount(std::move(in), &model, std::move(siteOrigin));
        model.changeAnswers([account](auto& a) { a.account = account; });
        show(QString::fromLatin1(R"(import Pellowmar.Account
AccountPage {
    property var appModel
    account: appModel.account
    section: "%1"
})").arg(QLatin1String(section)), {600, 900});
    }

    // An item that does not exist counts as neither shown nor usable. An EXPECT_FALSE therefore
    // passes whether the item is hidden or missing entirely.
    bool shown(const char* name) { return item(name) && item(name)->isVisible(); }
    bool usable(const char* name) { return item(name) && item(name)->isEnabled(); }
};

TEST_F(AccountViewTest, BusyDisablesEveryPillButCancel)
{
    // This is a delete confirmation with a pending flow while busy. Only cancelFlow stays enabled;
    // the other pills stay visible but are disabled.
    AccountPageInputs in = inputs(AccountStore::Page::deleteConfirm, renderedAccount({"apple"}), true);
    in.busy = true;
    showAccount(in);
    EXPECT_TRUE(shown("busyIndicator"));
    EXPECT_TRUE(shown("confirmDeletion"));
    EXPECT_FALSE(usable("confirmDeletion"));
    EXPECT_TRUE(shown("recheckOutcome"));
    EXPECT_FALSE(usable("recheckOutcome"));
    EXPECT_TRUE(shown("cancelFlow"));
    EXPECT_TRUE(usable("cancelFlow"));
}

TEST_F(AccountViewTest, TheAccountPageAloneOffersNoFlowControls)
{
    showAccount(inputs(AccountStore::Page::account, std::nullopt));
    EXPECT_TRUE(shown("signedOutContent"));
    EXPECT_FALSE(shown("recheckOutcome"));
    EXPECT_FALSE(shown("cancelFlow"));
    EXPECT_FALSE(shown("failureBox"));
    EXPECT_TRUE(shown("privacyLink"));
    EXPECT_TRUE(usable("appleButton"));
}

TEST_F(AccountViewTest, SignInMethodsAreAppleAndGoogleOnlyAndSignOutFollowsTheSection)
{
    // The facebook identity gets no method row at all, which is why the test checks findChild
    // rather than visibility. Apple shows as linked, while google, which is not linked, offers a
    // link control.
    showAccount(inputs(AccountStore::Page::account, renderedAccount({"apple", "facebook"}, 1)));
    EXPECT_TRUE(shown("linked-apple"));
    EXPECT_FALSE(shown("link-apple"));
    EXPECT_TRUE(shown("link-google"));
    EXPECT_EQ(root->findChild<QObject*>("method-facebook"), nullptr);
    EXPECT_TRUE(shown("passkey-passkey-1"));
    EXPECT_TRUE(shown("signOutPill"));

    // Asking to sign out opens the confirmation; keeping the session closes it.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("signOutPill"));
    // Settling after each click lets the QML state changes apply before they are checked.
    settle();
    EXPECT_TRUE(shown("signOutConfirmation"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("keepSignedIn"));
    settle();
    EXPECT_FALSE(shown("signOutConfirmation"));
}

TEST_F(AccountViewTest, EscapeClosesTheSignOutConfirmationAndGivesTheKeysBack)
{
    showAccount(inputs(AccountStore::Page::account, renderedAccount({"apple"})));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("signOutPill"));
    settle();
    ASSERT_TRUE(shown("signOutConfirmation"));
    // Opening the confirmation moves focus into it, and Escape must both hide it and take that
    // focus away.
    EXPECT_TRUE(item("signOutConfirmation")->hasActiveFocus());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown("signOutConfirmation"));
    EXPECT_FALSE(item("signOutConfirmation")->hasActiveFocus());

    // It opens again, and Escape closes it again.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("signOutPill"));
    settle();
    ASSERT_TRUE(shown("signOutConfirmation"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown("signOutConfirmation"));
}

TEST_F(AccountViewTest, WithoutAWebsiteThePrivacyLinkIsAbsent)
{
    // An empty site origin means there is no website, so the privacy link is hidden while the
    // signed-out content still shows.
    showAccount(inputs(AccountStore::Page::account, std::nullopt), "all", "");
    EXPECT_FALSE(shown("privacyLink"));
    EXPECT_TRUE(shown("signedOutContent"));
}

TEST_F(AccountViewTest, TheSettingsSectionHasNoSignOutPill)
{
    // In the "security" section the methods and deletion cards show, but the sign-out pill does
    // not.
    showAccount(inputs(AccountStore::Page::account, renderedAccount({"google"})), "security");
    EXPECT_TRUE(shown("methodsCard"));
    EXPECT_TRUE(shown("deletionCard"));
    EXPECT_FALSE(shown("signOutPill"));
}

} // namespace
} // namespace pellowmar::test
