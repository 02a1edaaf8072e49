// What the account page's controls and its life on screen do to the account
// store, against the fake service: its web sign-in ends with the page, the
// settings drop the flow while a standalone page keeps it, an activation
// refreshes only a held session, a page opened without an answering service
// stays calm, and the privacy link.
#include "account-ui/quick/account-page-controller.h"
#include "account-ui/quick/account-view-object.h"
#include "accounts/callback-links.h"
#include "tests/accounts/account-store-fixture.h"

namespace pellowmar {
namespace {

using test::drainEvents;
using test::runUntil;

class AccountPageControllerTest : public test::AccountStoreFixture {
protected:
    AccountPageControllerTest()
    {
        controller.setAccount(&view);
        controller.setLanguage("en");
    }
    ~AccountPageControllerTest() override
    {
        controller.setAccount(nullptr);
        drainEvents();
    }

    // Abandoning a started transaction tells the service in the background;
    // the test waits for it to be told.
    void waitForTheCancellation()
    {
        ASSERT_TRUE(runUntil([this] { return service.requestsTo("/v1/transaction/cancel").size() == 1; }));
        EXPECT_EQ(bodiesTo("/v1/transaction/cancel").front(), (Body {{"transactionId", "tx-1"}, {"ownerSecret", "owner-tx-1"}}));
        drainEvents();
    }

    // Starts a sign-in with Apple from the page and waits until the user's
    // browser shows its page.
    void signInUntilTheBrowserOpens()
    {
        service.reply("/v1/config", {{"providers", {{"apple", true}, {"google", true}}}});
        service.reply("/v1/oauth/start", startedTransaction("tx-1"));
        service.reply("/v1/transaction/cancel", Json::object());
        controller.signIn("apple");
        ASSERT_TRUE(runUntil([this] { return !opened.empty(); }));
        ASSERT_TRUE(store->busy());
    }

    CallbackLinks links;
    std::vector<std::string> opened;
    AccountViewObject view {*store, links, "https://pellowmar.example", [this](const std::string& url) {
        opened.push_back(url);
        return true;
    }};
    AccountPageController controller;
};

TEST_F(AccountPageControllerTest, LeavingTheSettingsDuringAWebSignInDropsTheFlowQuietly)
{
    signInUntilTheBrowserOpens();
    controller.disappeared(true);
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(store->page(), AccountStore::Page::account);
    EXPECT_FALSE(store->hasPendingFlow());
    EXPECT_EQ(controller.state().value("showsCancel").toBool(), false);
    waitForTheCancellation();
}

TEST_F(AccountPageControllerTest, LeavingAStandalonePageEndsTheWebSignInButNotTheStore)
{
    signInUntilTheBrowserOpens();
    controller.disappeared(false);
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    // The cancelled sign-in says nothing.
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(service.paths(), (std::vector<std::string> {"/v1/oauth/start"}));
}

TEST_F(AccountPageControllerTest, CancelEndsTheWebSignInAndTheFlow)
{
    signInUntilTheBrowserOpens();
    controller.cancel();
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_FALSE(store->hasPendingFlow());
    EXPECT_EQ(opened, std::vector<std::string> {"https://appleid.apple.com/auth/authorize?state=tx-1"});
    waitForTheCancellation();
}

TEST_F(AccountPageControllerTest, AnActivationRefreshesOnlyAHeldSession)
{
    controller.appBecameActive();
    drainEvents();
    EXPECT_TRUE(service.requests().empty());

    signedInAs("tok-1");
    const std::size_t before = service.requestsTo("/v1/session").size();
    controller.appBecameActive();
    ASSERT_TRUE(runUntil([this, before] { return service.requestsTo("/v1/session").size() > before && !store->busy(); }));
}

TEST_F(AccountPageControllerTest, ThePrivacyLinkOpensThePageInTheInterfaceLanguage)
{
    EXPECT_TRUE(controller.state().value("showsPrivacy").toBool());
    controller.setLanguage("zh-Hant");
    controller.openPrivacy();
    EXPECT_EQ(opened, std::vector<std::string> {"https://pellowmar.example/zh-hant/account/?action=privacy"});
}

TEST_F(AccountPageControllerTest, WithoutAWebsiteThereIsNoPrivacyLink)
{
    AccountViewObject withoutSite {*store, links, "", [this](const std::string& url) {
        opened.push_back(url);
        return true;
    }};
    controller.setAccount(&withoutSite);
    EXPECT_FALSE(controller.state().value("showsPrivacy").toBool());
    controller.openPrivacy();
    EXPECT_TRUE(opened.empty());
    controller.setAccount(nullptr);
}

// A first start: nobody has tried to sign in and no account service answers.
TEST_F(AccountPageControllerTest, AnUnansweredServiceLeavesTheOpenedPageCalmUntilTheUserRetries)
{
    service.on("/v1/config", [](const test::HttpRequest&) { return test::HttpResponse::dropped(); });
    controller.appeared(true);
    ASSERT_TRUE(runUntil([this] { return !service.requests().empty() && !store->busy(); }));
    EXPECT_EQ(controller.state().value("failureText").toString(), QString());
    EXPECT_EQ(controller.state().value("content").toString(), "signedOut");

    const std::size_t asked = service.requests().size();
    controller.retry();
    ASSERT_TRUE(runUntil([this, asked] { return service.requests().size() > asked && !store->busy(); }));
    EXPECT_EQ(controller.state().value("failureText").toString(), "网络中断，结果尚未确认。请查询原操作或重试。");
}

TEST_F(AccountPageControllerTest, RemovingAPasskeyOrDeletingAsksForReauthenticationFirst)
{
    signedInAs("tok-1");
    controller.removePasskey("pk-1");
    EXPECT_EQ(store->page(), AccountStore::Page::reauth);
    EXPECT_EQ(store->credentialId(), "pk-1");
    EXPECT_EQ(controller.state().value("content").toString(), "reauth");
    EXPECT_EQ(controller.state().value("reauthButtons").toStringList(), QStringList {"apple"});
    EXPECT_TRUE(controller.state().value("showsReauthPasskey").toBool());
    controller.cancel();
    controller.deleteAccount();
    EXPECT_EQ(store->sensitiveAction(), "delete");
}

} // namespace
} // namespace pellowmar
