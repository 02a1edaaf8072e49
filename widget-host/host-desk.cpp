#include "widget-host/host-desk.h"

#include "text/copy.h"
#include "widget-host/gallery-window.h"
#include "widget-host/host-texts.h"
#include "widget-host/widget-editor.h"
#include "widget-host/widget-host-control.h"
#include "widget-host/widget-menu.h"
#include "widget-host/widget-spot.h"
#include "widget-host/widget-window.h"
#include "widget-host/word-wrapped-text.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

namespace pellowmar {
namespace {

// No one asks for the gallery or a reload faster than this and means each.
constexpr auto askAgainAfter = std::chrono::seconds(1);

QRect frameOf(const PlacedWidget& widget)
{
    const int side = hostFamilySide(widget.family);
    return QRect(widget.position, QSize(side, side));
}

QJsonObject point(QPoint at)
{
    return {{"x", at.x()}, {"y", at.y()}};
}

} // namespace

HostDesk::HostDesk(const WidgetExtension& extension, ConfigurationIntents intents, WidgetHostControl& control,
    AppWindows appWindows, HostClock& clock)
    : extension_(extension)
    , intents_(std::move(intents))
    , control_(control)
    , appWindows_(std::move(appWindows))
    , clock_(clock)
{
}

HostDesk::~HostDesk()
{
    for (auto& [id, editor] : editors_)
        delete editor.data();
    delete menu_.data();
    delete problem_.data();
}

void HostDesk::syncWindows()
{
    std::map<int, std::unique_ptr<WidgetWindow>> next;
    for (const PlacedWidget& widget : control_.widgets().widgets()) {
        if (!control_.offers(widget.kind))
            continue;
        auto found = windows_.find(widget.id);
        if (found != windows_.end()) {
            found->second->place(widget);
            next.emplace(widget.id, std::move(found->second));
            continue;
        }
        auto window = std::make_unique<WidgetWindow>(extension_, widget,
            WidgetWindow::Callbacks {[this](int id, QPoint position) { dropWidget(id, position); },
                [this](int id, QPoint at) { openMenu(id, at); }});
        window->showWhenDrawn();
        next.emplace(widget.id, std::move(window));
    }
    windows_ = std::move(next);
    // An editor whose widget went away has nothing left to edit.
    for (auto it = editors_.begin(); it != editors_.end();) {
        if (!it->second || !windows_.count(it->first)) {
            if (it->second)
                it->second->close();
            it = editors_.erase(it);
        } else {
            ++it;
        }
    }
}

bool HostDesk::everyWidgetShown() const
{
    // Asked of the control's widgets, not of the windows: a widget just added
    // has no window until the desk catches up with the change.
    for (const PlacedWidget& widget : control_.widgets().widgets()) {
        if (!control_.offers(widget.kind))
            continue;
        const auto found = windows_.find(widget.id);
        if (found == windows_.end() || !found->second->hasShown())
            return false;
    }
    return true;
}

bool HostDesk::everyWidgetDrawn() const
{
    if (pendingReload_ || !everyWidgetShown())
        return false;
    for (const auto& [id, window] : windows_)
        if (window->isDrawingPicture())
            return false;
    return true;
}

void HostDesk::reloadAllTimelines()
{
    // A reload asks every widget's timeline again. Asked again within a
    // second of the last one, it runs when that second is over, once however
    // often it was asked meanwhile: every request is still followed by a
    // reload, and a flood of them costs one a second.
    if (pendingReload_)
        return;
    const HostClock::TimePoint now = clock_.now();
    if (lastReload_ && now - *lastReload_ < askAgainAfter) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*lastReload_ + askAgainAfter - now);
        pendingReload_ = clock_.scheduleOnce(wait, [this] {
            pendingReload_.reset();
            reloadNow();
        });
        return;
    }
    reloadNow();
}

void HostDesk::reloadNow()
{
    // The app, which asked for the reload, waits for the receipts the
    // timelines leave and then gives the widgets time to draw. So every
    // widget's receipt comes first, then the pictures that changed are asked
    // for, to be drawn off the GUI thread.
    for (auto& [id, window] : windows_)
        window->askTimeline();
    for (auto& [id, window] : windows_)
        window->showCurrentEntry();
    // The app asks for a reload when its language changed: an open gallery
    // would show its old words around the widgets' new names until reopened.
    followWidgetLanguage(extension_);
    if (gallery_ && galleryLanguage_ != UILanguage::current()) {
        if (gallery_->isVisible())
            showGallery();
        else
            gallery_.reset();
    }
    // The second runs from the end of the work, so that the host has it free.
    lastReload_ = clock_.now();
}

void HostDesk::showGallery(std::optional<WidgetGroupShape> shape)
{
    if (shape)
        group_ = *shape;
    // The app may have changed its language since the gallery was made: its
    // words and the widgets' names are made again in the new one.
    followWidgetLanguage(extension_);
    const bool newLanguage = gallery_ && galleryLanguage_ != UILanguage::current();
    // Presenting draws every preview afresh and asks the window manager for the
    // app's windows, which takes a busy machine more than a second: a script
    // asking hundreds of times held the host for minutes. A request within a
    // second of the last one, or of the gallery coming up, finds the gallery
    // as it was asked for.
    const bool burst = lastGalleryRequest_ && clock_.now() - *lastGalleryRequest_ < askAgainAfter;
    if (newLanguage || !burst || !gallery_ || !gallery_->isVisible()) {
        if (!gallery_ || newLanguage) {
            gallery_ = std::make_unique<GalleryWindow>(
                extension_, [this](const QString& kind, HostFamily family) { return addWidget(kind, family); });
            galleryLanguage_ = UILanguage::current();
        }
        gallery_->present(appWindows_ ? appWindows_() : QList<QRect> {});
    }
    lastGalleryRequest_ = clock_.now();
}

std::optional<QString> HostDesk::addWidget(const QString& kind, HostFamily family)
{
    if (control_.widgets().widgets().size() >= std::size_t(WidgetCollection::maxWidgets))
        return WidgetHostControl::tooManyWidgetsText();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    SpotRequest request;
    request.screen = screen ? screen->availableGeometry() : QRect();
    request.side = hostFamilySide(family);
    const PlacedWidget* last = nullptr;
    for (const PlacedWidget& widget : control_.widgets().widgets()) {
        if (!windows_.count(widget.id))
            continue; // kept in the file, not shown
        request.widgets << frameOf(widget);
        if (!last || widget.id > last->id)
            last = &widget;
    }
    if (last && last->family == family && screen && screen->geometry().contains(frameOf(*last)))
        request.lastAdded = frameOf(*last);
    if (gallery_ && gallery_->isVisible())
        request.windows << gallery_->frameGeometry();
    if (appWindows_)
        request.appWindows = appWindows_();
    request.group = group_;
    const std::optional<QPoint> spot = nextWidgetSpot(request);
    if (!spot)
        return hostText("这块屏幕上没有空位了：请移除一些小组件，或把指针移到另一块屏幕上再添加。");
    return change({{"request", "add"}, {"kind", kind}, {"family", hostFamilyName(family)}, {"position", point(*spot)}});
}

void HostDesk::openMenu(int id, QPoint at)
{
    if (menu_)
        menu_->close();
    followWidgetLanguage(extension_);
    menu_ = openWidgetMenu(at, {[this, id] { editWidget(id); }, [this, id] { removeWidget(id); }, [this] { showGallery(); }});
}

void HostDesk::editWidget(int id)
{
    if (WidgetEditor* open = editor(id)) {
        open->raise();
        open->activateWindow();
        return;
    }
    const PlacedWidget* widget = control_.widgets().find(id);
    if (!widget)
        return;
    followWidgetLanguage(extension_);
    QString name = widget->kind;
    for (const WidgetKindDescription& kind : extension_.kinds())
        if (kind.kind == widget->kind)
            name = kind.displayName;
    auto* editor = new WidgetEditor(*widget, name, intents_.forKind(widget->kind), [this, id](const QJsonObject& configuration) {
        return change({{"request", "configure"}, {"id", id}, {"configuration", configuration}});
    });
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editors_[id] = editor;
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void HostDesk::removeWidget(int id)
{
    // Removed meanwhile from the command line, with its menu open: it is gone,
    // as the person asked.
    if (!control_.widgets().find(id))
        return;
    if (const auto problem = change({{"request", "remove"}, {"id", id}}))
        showProblem(*problem);
}

void HostDesk::dropWidget(int id, QPoint position)
{
    const QJsonObject reply = control_.moveWidget(id, position);
    if (reply.value("ok").toBool()) {
        // Where it snapped to, at once.
        syncWindows();
        return;
    }
    printHostNotice(reply.value("error").toString());
    // Left where it was dropped, the widget would stand where the next start
    // does not put it, and the app would read it there until then: it goes
    // back to the place that is saved, as a drop that did not take does.
    if (const PlacedWidget* saved = control_.widgets().find(id))
        if (WidgetWindow* dropped = window(id))
            dropped->place(*saved);
    followWidgetLanguage(extension_);
    showProblem(refusalText(reply));
}

void HostDesk::showProblem(const QString& text)
{
    // One box at a time: a problem told again, as by a widget dragged again,
    // brings the open box up with the new words instead of stacking boxes.
    if (!problem_) {
        problem_ = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok);
        problem_->setAttribute(Qt::WA_DeleteOnClose);
        // The text may name a path, which may hold anything: it is shown as
        // it is, never read as markup.
        problem_->setTextFormat(Qt::PlainText);
    }
    problem_->setWindowTitle(hostText("pellowmar 小组件"));
    // A long text makes the box wrap its lines.
    problem_->setText(keepingWordsWhole(text));
    problem_->show();
    problem_->raise();
}

QMessageBox* HostDesk::problemBox() const
{
    return problem_ && problem_->isVisible() ? problem_.data() : nullptr;
}

WidgetWindow* HostDesk::window(int id) const
{
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
}

QMenu* HostDesk::menu() const
{
    return menu_.data();
}

WidgetEditor* HostDesk::editor(int id) const
{
    // A closed editor is on its way out.
    const auto found = editors_.find(id);
    return found == editors_.end() || !found->second || !found->second->isVisible() ? nullptr : found->second.data();
}

std::optional<QString> HostDesk::change(const QJsonObject& request)
{
    const QJsonObject reply = control_.answer(request);
    if (reply.value("ok").toBool()) {
        // A change made here shows at once (the host follows the socket's
        // changes only once they are answered): the gallery's next add finds
        // this one's window in its place.
        syncWindows();
        return std::nullopt;
    }
    printHostNotice(reply.value("error").toString());
    return refusalText(reply);
}

QString HostDesk::refusalText(const QJsonObject& reply) const
{
    // The detail (the path, the system's reason, the sizes) went to the log;
    // the person reads what they can do about it.
    if (reply.value("saveFailure").toString() == QLatin1String("fileTooLarge"))
        return QString::fromStdString(Copy {UILanguage::current()}.widgetFileTooLarge(
            control_.file().string(), std::int64_t(WidgetCollection::maxFileBytes), control_.notShownCount()));
    // Else the disk or the folder refused the write: the desk asks only for
    // changes the control takes as they are asked.
    return hostText("无法保存小组件的布局，请检查磁盘空间和文件夹权限。");
}

} // namespace pellowmar
