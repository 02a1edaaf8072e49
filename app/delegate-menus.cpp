// The delegate's status item, status menu, main menu, about panel and the
// actions behind their rows.
#include "app/pellowmar-delegate.h"

#include "app/menu-shortcuts.h"
#include "app/model-menu-actions.h"
#include "app/setup-window.h"
#include "model/brand-artwork.h"
#include "model/model-texts.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "text/copy.h"
#include "updater/app-updater.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace pellowmar {

namespace {

// The brand symbol in one colour, the desktop theme's text colour, since a
// tray tints nothing: its light tiles become holes, so the grid still reads
// where a plain silhouette would be a filled square.
QIcon statusItemIcon(const QImage& symbol)
{
    // A null symbol gives an empty icon, so the tray shows none.
    if (symbol.isNull())
        return {};
    // The symbol is forced to 40 by 40 pixels, whatever its aspect ratio.
    const QImage scaled = symbol.scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    QImage image(scaled.size(), QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x) {
            const QColor pixel = scaled.pixelColor(x, y);
            // Lightness uses the standard luma weights for red, green and blue.
            const double lightness = 0.2126 * pixel.redF() + 0.7152 * pixel.greenF() + 0.0722 * pixel.blueF();
            // Dark pixels become solid ink and light ones become holes. A lightness of 0.4 or
            // darker gives (0.9 − 0.4) / 0.5 = 1, full ink. A lightness of 0.65 gives 0.5. A
            // lightness of 0.9 or lighter gives 0. The result is then scaled by the source alpha,
            // so transparent pixels stay transparent.
            const double cover = std::clamp((0.9 - lightness) / 0.5, 0.0, 1.0) * pixel.alphaF();
            QColor out = ink;
            out.setAlphaF(float(cover));
            image.setPixelColor(x, y, out);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

void fill(QMenu& menu, const std::vector<MenuRow>& rows, const std::function<void(MenuAction)>& run)
{
    for (const MenuRow& row : rows) {
        // A row with no title stands for a separator.
        if (!row.title) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(*row.title));
        action->setEnabled(row.enabled);
        if (!row.shortcut.empty())
            action->setShortcut(QKeySequence(QString::fromStdString(row.shortcut)));
        // Rows marked none appear but trigger nothing. The handler is parented to the menu, so it
        // goes away with the menu.
        if (row.action != MenuAction::none)
            QObject::connect(action, &QAction::triggered, &menu, [run, which = row.action] { run(which); });
    }
}

} // namespace

bool PellowmarDelegate::updateReady() const { return updater_ && updater_->isUpdateReady(); }

// Each caller keeps its own timer, made lazily and owned by the delegate. Restarting it debounces
// the rebuild: three revision changes 20 ms apart with a 60 ms delay give one rebuild, 60 ms after
// the last change. Each timeout also retries the pending performer selection.
void PellowmarDelegate::scheduleStatusRebuild(int delayMs, QTimer*& timer)
{
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] {
            rebuildStatusMenu();
            applyPendingSelection();
        });
    }
    timer->start(delayMs);
}

void PellowmarDelegate::makeStatusItem()
{
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    // The icon comes from the model's brand if there is a model, otherwise from artwork loaded
    // from the resources folder. If neither is available, no icon is set.
    if (model_)
        statusItem_->setIcon(statusItemIcon(model_->brand().image(BrandImage::Symbol)));
    else if (const auto brand = BrandArtwork::load(shell_.resourcesFolder))
        statusItem_->setIcon(statusItemIcon(brand->image(BrandImage::Symbol)));
    statusItem_->setToolTip(QStringLiteral("pellowmar"));
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click shows the window; the context menu opens by itself through
        // setContextMenu.
        if (reason == QSystemTrayIcon::Trigger)
            runMenuAction(MenuAction::show);
    });
    // A desktop without a tray shows nothing here; the window and its menu
    // keep every action within reach.
    statusItem_->show();
}

void PellowmarDelegate::makeStatusItemAfterFirstFrame()
{
    // What a person waits for at start is the window: the status item and the
    // menus (the first widgets, with their style and fonts) come after its
    // first frame, or after a second when the window stays hidden that long
    // (a launch locate shows it when the widgets are found).
    menusDeferred_ = true;
    // Both triggers below call make, but the flag lets only the first one act. The QPointer covers
    // a delegate destroyed before either fires.
    const auto make = [self = QPointer<PellowmarDelegate>(this)] {
        if (!self || !self->menusDeferred_)
            return;
        self->menusDeferred_ = false;
        self->makeStatusItem();
        self->rebuildStatusMenu();
    };
    connect(window_.get(), &QQuickWindow::frameSwapped, this, make,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(1000, this, make);
}

void PellowmarDelegate::rebuildStatusMenu()
{
    // While the menus are deferred, rebuilds are no-ops. make clears the flag before it rebuilds.
    if (menusDeferred_)
        return;
    // A menu made anew while it is open would vanish under the pointer; the
    // open one is replaced once it closes.
    if (statusMenu_ && statusMenu_->isVisible()) {
        statusRebuildPending_ = true;
        return;
    }
    statusRebuildPending_ = false;
    StatusMenuInputs inputs;
    inputs.distributionBuild = updater_ && updater_->distributionBuild();
    inputs.updateReady = updateReady();
    if (model_) {
        const ModelState& state = model_->state();
        inputs.language = state.language;
        inputs.model = StatusMenuModel {
            .statusTitle = model_->statusTitle().toStdString(),
            .statusLine = model_->statusLine().toStdString(),
            .playToggleTitle = Copy::text(model_->playToggleTitle().toStdString(), state.language),
            .published = state.publication.has_value(),
            .layoutReviewRequired = state.layoutReviewRequired,
            .clearingData = state.clearingData,
            .busy = state.busy,
        };
        // The main menu is rebuilt only when the language changes or update readiness flips, not
        // on every model revision.
        if (!menuLanguage_ || *menuLanguage_ != state.language || menuUpdateReady_ != inputs.updateReady) {
            menuLanguage_ = state.language;
            menuUpdateReady_ = inputs.updateReady;
            buildMainMenu(state.language);
        }
        const QString name = QString::fromStdString(productName(state.language));
        if (window_)
            window_->setTitle(name);
        if (statusItem_)
            statusItem_->setToolTip(name);
    } else {
        // Without a model the main menu is rebuilt on every call, in the current language.
        inputs.language = UILanguage::current();
        buildMainMenu(UILanguage::current());
    }
    // The rows are kept even when there is no status item yet.
    statusRows_ = statusMenuRows(inputs);
    if (!statusItem_)
        return;
    auto menu = std::make_unique<QMenu>();
    fill(*menu, statusRows_, [this](MenuAction action) { runMenuAction(action); });
    // When the open menu hides, a postponed rebuild runs on the next event-loop turn, once the
    // menu is no longer visible.
    connect(menu.get(), &QMenu::aboutToHide, this, [this] {
        if (statusRebuildPending_)
            QTimer::singleShot(0, this, [this] { rebuildStatusMenu(); });
    });
    // The tray gets the new menu before assigning statusMenu_ destroys the old one.
    statusItem_->setContextMenu(menu.get());
    statusMenu_ = std::move(menu);
}

void PellowmarDelegate::buildMainMenu(UILanguage language)
{
    if (!window_)
        return;
    const MainMenu rows = mainMenu(language, updater_ && updater_->distributionBuild(), updateReady());
    auto menu = std::make_unique<QMenu>();
    auto run = [this](MenuAction action) { runMenuAction(action); };
    fill(*menu->addMenu(QString::fromStdString(rows.appTitle)), rows.appRows, run);
    fill(*menu->addMenu(QString::fromStdString(rows.windowTitle)), rows.windowRows, run);
    // The menu's shortcuts work in the main window without the menu open.
    if (!menuShortcuts_)
        menuShortcuts_ = new MenuShortcuts(window_.get(), run);
    menuShortcuts_->setMenu(rows);
    // Assigning here destroys the previous main menu.
    mainMenu_ = std::move(menu);
}

void PellowmarDelegate::popUpMainMenu(const QPoint& at)
{
    if (mainMenu_)
        mainMenu_->popup(at);
}

void PellowmarDelegate::showAboutPanel()
{
    const UILanguage language = model_ ? model_->state().language : UILanguage::current();
    // Without a model the name falls back to "pellowmar". Without an updater the version is left
    // empty.
    const std::string name = model_ ? productName(language) : "pellowmar";
    const std::string version = updater_ ? updater_->displayVersion() : std::string();
    shell_.alert(name, version, {}, {});
}

void PellowmarDelegate::runMenuAction(MenuAction action)
{
    switch (action) {
    case MenuAction::none:
        break;
    case MenuAction::about:
        showAboutPanel();
        break;
    case MenuAction::settings:
        if (model_) {
            model_->openPage(AppPage::Settings);
            bringWindowToFront();
        }
        break;
    case MenuAction::show:
        bringWindowToFront();
        break;
    case MenuAction::toggle:
        if (model_)
            togglePlayback(*model_);
        break;
    case MenuAction::locate:
        if (model_) {
            bringWindowToFront();
            // The window comes forward before the relocate starts.
            relocateFromMenu(*model_);
        }
        break;
    case MenuAction::quit:
        // Quit from a menu goes through the termination gate like every other quit.
        requestQuit();
        break;
    case MenuAction::restartToUpdate:
        // This action is ignored unless an update is ready to install.
        if (updateReady())
            updater_->installReadyUpdate();
        break;
    case MenuAction::checkForUpdates:
        if (updater_)
            updater_->checkForUpdates();
        break;
    case MenuAction::hide:
        if (window_)
            window_->hide();
        break;
    case MenuAction::minimize:
        if (window_)
            window_->showMinimized();
        break;
    case MenuAction::closeWindow:
        if (window_)
            window_->close();
        break;
    }
}

} // namespace pellowmar
