/*
 * Caches decoded pictures by key in four containers: running_ for decodings under way, ready_ for
 * finished images not yet taken, missing_ for decodings that gave nothing, and generations_
 * counting finished decodings. take and prepare start a decoding only when the key is in none of
 * the first three. finish moves the key from running_ into ready_ or missing_ and emits decoded.
 */
#include "model/view-pictures.h"

#include "base/async-worker.h"
#include "model/flow-task.h"

#include <QPointer>

namespace pellowmar {

ViewPictures::ViewPictures(QObject* parent)
    : QObject(parent)
{
}

std::optional<QImage> ViewPictures::take(const std::string& key, Decode decode)
{
    if (const auto found = ready_.find(key); found != ready_.end()) {
        // The image is moved out and erased, so a second take of the same key starts a new
        // decoding.
        QImage image = std::move(found->second);
        ready_.erase(found);
        return image;
    }
    if (missing_.contains(key))
        return QImage();
    if (!running_.contains(key))
        start(key, std::move(decode));
    return std::nullopt;
}

void ViewPictures::prepare(const std::string& key, Decode decode)
{
    if (!ready_.contains(key) && !running_.contains(key) && !missing_.contains(key))
        start(key, std::move(decode));
}

void ViewPictures::retryMissing()
{
    if (missing_.empty())
        return;
    // A new generation makes the views ask again.
    for (const std::string& key : missing_)
        ++generations_[key];
    missing_.clear();
    emit decoded();
}

int ViewPictures::generation(const std::string& key) const
{
    const auto found = generations_.find(key);
    return found == generations_.end() ? 0 : found->second;
}

void ViewPictures::start(const std::string& key, Decode decode)
{
    running_.insert(key);
    // The task can outlive this object; the guard drops the result if the object was destroyed.
    QPointer<ViewPictures> self(this);
    FlowTask::start([self, key, decode = std::move(decode)](CancellationToken token) -> QCoro::Task<> {
        QImage image;
        try {
            auto work = [decode] { return decode(); };
            image = co_await runOnContentWorker(token, std::move(work));
        } catch (const CancelledError&) {
            // The process ends: nobody asks for the picture any more.
            co_return;
        } catch (const std::exception&) {
            // A picture that cannot be made is shown as none.
        }
        if (self)
            self->finish(key, std::move(image));
    });
}

void ViewPictures::finish(const std::string& key, QImage image)
{
    running_.erase(key);
    // A decode that threw also ends up here, because its image stays null.
    if (image.isNull())
        missing_.insert(key);
    else
        ready_.insert_or_assign(key, std::move(image));
    ++generations_[key];
    emit decoded();
}

} // namespace pellowmar
