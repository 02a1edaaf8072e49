#pragma once
// The pictures of downloaded content that the views show (scene pictures,
// performer portraits), decoded on the content workers and never on the thread
// the views run on: a picture within its budget still takes a moment to
// decode, and the views ask for many at once. A view asks for a picture by its
// key; one not decoded yet is started and the view shows its place without it
// meanwhile. When the decoding ends, the key's generation changes; the view,
// whose image source names the generation, asks again and is handed the
// picture.
//
// The end of a decoding is always taken from the event loop (the waits of
// base/async-wakeup.h never go on inside the call that awaits), even when the
// worker was done before `take()` returned: a picture is handed out in an
// answer, or announced by a later `decoded()`, never signalled inside the
// view's own request, where QML would refuse the new source as a binding loop
// and keep the placeholder.
#include <QImage>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace pellowmar {

class ViewPictures : public QObject {
    Q_OBJECT

public:
    // Makes the picture on a content worker: owns everything it uses. A null
    // image: the picture cannot be shown.
    using Decode = std::function<QImage()>;

    explicit ViewPictures(QObject* parent = nullptr);

    // The picture under `key` as its last decoding left it, handed out once
    // and then forgotten (the caller keeps what it wants kept); a null image
    // for a key whose decoding found no picture, until retryMissing. No value
    // while none is at hand: `decode` is then started unless a decoding of the
    // key runs already.
    std::optional<QImage> take(const std::string& key, Decode decode);
    // Starts decoding the picture ahead of the view's question, unless one is
    // at hand or being decoded.
    void prepare(const std::string& key, Decode decode);
    // Changes each time a decoding of the key ends; 0 before the first.
    int generation(const std::string& key) const;
    // Whether a decoding of the key runs.
    bool decoding(const std::string& key) const { return running_.contains(key); }
    // The keys whose decoding found no picture are decoded again when asked
    // next: the content's files changed.
    void retryMissing();

signals:
    // A decoding ended: a generation changed.
    void decoded();

private:
    void start(const std::string& key, Decode decode);
    void finish(const std::string& key, QImage image);

    std::set<std::string> running_;
    std::map<std::string, QImage> ready_;
    std::set<std::string> missing_;
    std::map<std::string, int> generations_;
};

} // namespace pellowmar
