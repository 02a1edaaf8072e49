/*
 * Checks what ProductError reports. Its description is looked up in the process-wide interface
 * language at each call, so one error changes its words when UILanguage::current changes. what()
 * gives the same text, and two errors are equal when their case matches. The fixture saves the
 * language and restores it, so no test's setCurrent leaks into the next.
 */
#include "content/product-error.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

using namespace pellowmar;

namespace {

// Restores the process-wide interface language after a test changes it.
class ProductErrorTest : public ::testing::Test {
protected:
    void TearDown() override { UILanguage::setCurrent(saved_); }

private:
    // Set when the fixture is constructed, before the test body runs, so it holds the language the
    // test started with.
    UILanguage saved_ = UILanguage::current();
};

} // namespace

TEST_F(ProductErrorTest, ChineseDescriptionsAreTheSourceTexts)
{
    UILanguage::setCurrent(UILanguage::zh);
    EXPECT_EQ(ProductError::invalidContent().description(), "内容资源不完整，请重新安装 pellowmar。");
    EXPECT_EQ(ProductError::storageUnavailable().description(), "暂时无法访问小组件共享空间，请重新打开 App 后再试。");
    EXPECT_EQ(ProductError::invalidComposition().description(), "搭配数据无效，已保留原来的桌面。");
    EXPECT_STREQ(ProductError::invalidComposition().what(), "搭配数据无效，已保留原来的桌面。");
}

TEST_F(ProductErrorTest, DescriptionFollowsTheLanguageAtEachRequest)
{
    // One error, asked again after each change of the interface language.
    const ProductError error = ProductError::invalidContent();
    UILanguage::setCurrent(UILanguage::en);
    EXPECT_EQ(error.description(), "Some content is missing. Please reinstall pellowmar.");
    UILanguage::setCurrent(UILanguage::ja);
    EXPECT_EQ(error.description(), "コンテンツの一部が見つかりません。ペロウマーを再インストールしてください。");
    UILanguage::setCurrent(UILanguage::zh);
    EXPECT_EQ(error.description(), "内容资源不完整，请重新安装 pellowmar。");
}

TEST_F(ProductErrorTest, EqualityIsByCase)
{
    EXPECT_EQ(ProductError::invalidComposition(), ProductError::invalidComposition());
    EXPECT_FALSE(ProductError::invalidComposition() == ProductError::invalidContent());
    try {
        throw ProductError::storageUnavailable();
    } catch (const LocalizedError& error) {
        // Thrown by value and caught through the LocalizedError base; the reference dynamic_cast
        // gets back the ProductError and its kind.
        EXPECT_EQ(dynamic_cast<const ProductError&>(error).kind(), ProductError::Kind::storageUnavailable);
    }
}
