/*
 * Answers the surface's questions from the private Answers and turns every action into a Call
 * through record(), which appends to `calls` before emitting called(). changeAnswers() edits the
 * answers in place and then calls touch(), so views reread them as after any model change. Most
 * image lookups fall back to a null QImage, while portrait and pickerPortrait fall back to a
 * one-pixel transparent image. Actions with a result record the call first and then answer the
 * matching boolean from the answers.
 */
#include "tests/support/fake-model.h"

namespace pellowmar::test {

namespace {
// Records an enum as its number in an int QVariant, so a test compares arguments such as
// QVariant(2) without needing the enum type to be registered.
template <class Enum>
QVariant number(Enum value)
{
    return QVariant::fromValue(static_cast<int>(value));
}
} // namespace

FakePellowmarModel::FakePellowmarModel(QObject* parent)
    : PellowmarModelSurface(parent)
{
}

QStringList FakePellowmarModel::callNames() const
{
    QStringList names;
    for (const Call& call : calls)
        names.push_back(call.name);
    return names;
}

void FakePellowmarModel::changeAnswers(const std::function<void(Answers&)>& change)
{
    // touch() runs after the edit, so anything reacting to the change already reads the new
    // answers.
    change(answers_);
    touch();
}

void FakePellowmarModel::record(QString name, QVariantList arguments)
{
    // The call is stored before the signal, so a slot connected to called() already finds it at
    // the end of `calls`.
    calls.push_back({name, std::move(arguments)});
    emit called(name);
}

bool FakePellowmarModel::performerSupports(const QString& performer, int rows, int columns) const
{
    // A performer missing from supportedGrids supports no grid; a listed one supports only the
    // exact (rows, columns) pairs given, so {2, 3} does not imply {3, 2}.
    const auto found = answers_.supportedGrids.find(performer);
    return found != answers_.supportedGrids.end() && found->second.contains({rows, columns});
}

bool FakePellowmarModel::performerMatches(const QString& performer, const QString& query) const
{
    // With no `matches` function every performer matches every query; once set, the function alone
    // decides.
    return !answers_.matches || answers_.matches(performer, query);
}

QImage FakePellowmarModel::sceneBackground(qint64 scene) const
{
    const auto found = answers_.backgrounds.find(scene);
    // An unknown scene yields a null QImage, which isNull() reports.
    return found != answers_.backgrounds.end() ? found->second : QImage();
}

namespace {
// The real model always answers a portrait; so does the fake.
QImage imageOrPlaceholder(const std::map<QString, QImage>& images, const QString& performer)
{
    const auto found = images.find(performer);
    if (found != images.end())
        return found->second;
    // Premultiplied ARGB filled with transparent gives a valid, non-null image that draws nothing.
    QImage placeholder(1, 1, QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(Qt::transparent);
    return placeholder;
}
} // namespace

QImage FakePellowmarModel::portrait(const QString& performer) { return imageOrPlaceholder(answers_.portraits, performer); }

QImage FakePellowmarModel::pickerPortrait(const QString& performer)
{
    return imageOrPlaceholder(answers_.pickerPortraits, performer);
}

QImage FakePellowmarModel::brandImage(BrandImage image) const
{
    const auto found = answers_.brand.find(image);
    return found != answers_.brand.end() ? found->second : QImage();
}

void FakePellowmarModel::openPage(AppPage page) { record("openPage", {number(page)}); }
void FakePellowmarModel::leaveSecondaryPage() { record("leaveSecondaryPage"); }
// The call is recorded even though the result comes only from answers_.goBack, which is false by
// default.
bool FakePellowmarModel::goBack()
{
    record("goBack");
    return answers_.goBack;
}
void FakePellowmarModel::closeDialog() { record("closeDialog"); }
void FakePellowmarModel::showPlacementGuide() { record("showPlacementGuide"); }
void FakePellowmarModel::refreshSystemState() { record("refreshSystemState"); }
void FakePellowmarModel::refreshScreenCapturePermission() { record("refreshScreenCapturePermission"); }
void FakePellowmarModel::openPerformerPicker() { record("openPerformerPicker"); }
void FakePellowmarModel::selectPerformer(const QString& performer) { record("selectPerformer", {performer}); }
void FakePellowmarModel::confirmPickedPerformer() { record("confirmPickedPerformer"); }
void FakePellowmarModel::noticePerformerNeedsUpdate() { record("noticePerformerNeedsUpdate"); }
void FakePellowmarModel::loadCurrentPerformerIfNeeded() { record("loadCurrentPerformerIfNeeded"); }
void FakePellowmarModel::cancelPerformerLoad() { record("cancelPerformerLoad"); }
// Rows and columns are stored as two separate arguments, rows first.
void FakePellowmarModel::selectLayout(int rows, int columns) { record("selectLayout", {rows, columns}); }
void FakePellowmarModel::revertDraft() { record("revertDraft"); }
bool FakePellowmarModel::openScenePicker(int cell)
{
    record("openScenePicker", {cell});
    return answers_.openScenePicker;
}
void FakePellowmarModel::chooseScene(qint64 scene) { record("chooseScene", {scene}); }
bool FakePellowmarModel::swapScenes(int from, int to)
{
    record("swapScenes", {from, to});
    return answers_.swapScenes;
}
void FakePellowmarModel::highlight(int cell) { record("highlight", {cell}); }
void FakePellowmarModel::apply() { record("apply"); }
void FakePellowmarModel::placementDone() { record("placementDone"); }
void FakePellowmarModel::openWidgetGallery() { record("openWidgetGallery"); }
void FakePellowmarModel::continueAfterPermission() { record("continueAfterPermission"); }
void FakePellowmarModel::setLive(bool on) { record("setLive", {on}); }
// Both enums are recorded, the return page included even when the caller relied on its default.
void FakePellowmarModel::locate(LocateReason reason, AppPage returnPage)
{
    record("locate", {number(reason), number(returnPage)});
}
void FakePellowmarModel::relocate() { record("relocate"); }
void FakePellowmarModel::cancelLocate() { record("cancelLocate"); }
void FakePellowmarModel::setFrequency(Frequency frequency) { record("setFrequency", {number(frequency)}); }
void FakePellowmarModel::setLanguagePreference(const QString& preference)
{
    record("setLanguagePreference", {preference});
}
void FakePellowmarModel::relaunchForLanguage() { record("relaunchForLanguage"); }
void FakePellowmarModel::toggleSound() { record("toggleSound"); }
void FakePellowmarModel::toggleLoginItem() { record("toggleLoginItem"); }
void FakePellowmarModel::playClick(ClickTone tone) { record("playClick", {number(tone)}); }
void FakePellowmarModel::measureLocalData() { record("measureLocalData"); }
void FakePellowmarModel::requestCleanup(const QString& performer) { record("requestCleanup", {performer}); }
void FakePellowmarModel::clearLocalData() { record("clearLocalData"); }
void FakePellowmarModel::showNotice(const QString& text) { record("showNotice", {text}); }

} // namespace pellowmar::test
