#pragma once
// A route of the window system's own for putting the stage window's pictures
// on screen, for where the window's backing store would wait on the window
// system at every frame, and for making the window see-through where the
// desktop cannot blend it. The X11 one lives in platform/.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace pellowmar {

class StageWindowPresenter {
public:
    virtual ~StageWindowPresenter() = default;
    // Shows `area` (device pixels) of `picture`, a premultiplied ARGB picture
    // as large as the window, at the same place in the window, and returns
    // without waiting for the window system to take it. The picture may be
    // changed as soon as this returns. False when the route has failed for
    // good; the window then draws through its backing store, or is hidden
    // where that would not be see-through.
    virtual bool present(const QImage& picture, const QRect& area) = 0;

    // Whether the window, drawn through its backing store once this route
    // has failed, still shows what lies below its transparent pixels. Not
    // where the route made the window see-through itself, as a window cut to
    // its painted pixels where the desktop cannot blend it: the backing store
    // knows nothing of that, and its transparent pixels would show black.
    virtual bool backingStoreShowsThrough() const { return true; }

    // Called from the event loop when the whole picture must be presented
    // again: the desktop changed the way the window is made see-through.
    void setWholePictureRequest(std::function<void()> request) { wholePictureRequest_ = std::move(request); }

protected:
    void requestWholePicture() const
    {
        if (wholePictureRequest_)
            wholePictureRequest_();
    }

private:
    std::function<void()> wholePictureRequest_;
};

// Opens a presenter for a native window of this process, or none where the
// window system offers no such route (another platform, a remote display).
using StageWindowPresenterFactory = std::function<std::unique_ptr<StageWindowPresenter>(std::uintptr_t window)>;

} // namespace pellowmar
