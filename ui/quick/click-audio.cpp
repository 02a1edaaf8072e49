/*
 * Connects the platform-neutral click feedback to Qt's audio output. A ClickOutput on the default
 * output device reports that device's preferred rate and builds a ClickMixer with the asked number
 * of voices. A QAudioSink then pulls mono samples from the mixer through a read-only QIODevice
 * that renders and converts on every read. A single-shot QTimer serves as the idle timer. Calls
 * depend on order: outputRate picks the device that prepare uses, and start works only after
 * prepare has succeeded.
 */
#include "ui/quick/click-audio.h"

#include "ui/logic/click-feedback.h"
#include "ui/logic/click-mixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QGuiApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>
#include <vector>

namespace pellowmar {

namespace {

// What the sink pulls: the mixed voices, converted to the sink's sample format.
class MixerDevice : public QIODevice {
public:
    MixerDevice(ClickMixer& mixer, QAudioFormat::SampleFormat format)
        : mixer_(mixer)
        , format_(format)
    {
    }

    bool isSequential() const override { return true; }
    // Always claims 4096 bytes beyond what is buffered, so the sink keeps reading; readData makes
    // the samples on demand rather than from a queue.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The format is mono, so one sample is one frame. A 4096-byte read gives 1024 Float frames
        // or 2048 Int16 frames.
        const int bytesPerSample = format_ == QAudioFormat::Float ? 4 : 2;
        const auto frames = static_cast<std::size_t>(maxSize / bytesPerSample);
        buffer_.resize(frames);
        mixer_.render(buffer_.data(), frames);
        if (format_ == QAudioFormat::Float) {
            std::memcpy(data, buffer_.data(), frames * 4);
        } else {
            auto* out = reinterpret_cast<qint16*>(data);
            for (std::size_t i = 0; i < frames; ++i)
                out[i] = static_cast<qint16>(buffer_[i] * 32767.0f);
        }
        return static_cast<qint64>(frames) * bytesPerSample;
    }
    // The source is read-only, so writing reports an error.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ClickMixer& mixer_;
    QAudioFormat::SampleFormat format_;
    std::vector<float> buffer_;
};

class SinkOutput : public ClickOutput {
public:
    double outputRate() override
    {
        // Stores the device for prepare. A result of 0 means no output device, and prepare then
        // returns false.
        device_ = QMediaDevices::defaultAudioOutput();
        if (device_.isNull())
            return 0;
        return device_.preferredFormat().sampleRate();
    }

    bool prepare(double rate, int voices) override
    {
        if (device_.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(static_cast<int>(rate));
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // Float is tried first because the mixer renders floats. Int16 is the fallback, and if
        // neither is supported nothing is built.
        if (!device_.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device_.isFormatSupported(format))
                return false;
        }
        mixer_ = std::make_unique<ClickMixer>(voices);
        source_ = std::make_unique<MixerDevice>(*mixer_, format.sampleFormat());
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device_, format);
        // Short clicks want a short buffer: 40 ms.
        sink_->setBufferSize(format.bytesForDuration(40000));
        return true;
    }

    bool isRunning() const override { return sink_ && sink_->state() == QAudio::ActiveState; }

    bool start() override
    {
        if (!sink_)
            return false;
        // A sink suspended by pause resumes where it was; otherwise it starts pulling from the
        // source afresh.
        if (sink_->state() == QAudio::SuspendedState)
            sink_->resume();
        else
            sink_->start(source_.get());
        // A start that left an error or a stopped sink is undone, so isRunning stays false and the
        // caller sees the failure.
        if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
            sink_->stop();
            return false;
        }
        return true;
    }

    void pause() override
    {
        if (sink_)
            sink_->suspend();
    }

    void stopVoice(int voice) override
    {
        if (mixer_)
            mixer_->stop(voice);
    }

    void playOnVoice(int voice, std::shared_ptr<const std::vector<float>> samples) override
    {
        if (mixer_)
            mixer_->play(voice, std::move(samples));
    }

private:
    QAudioDevice device_;
    // Members are destroyed in reverse order: the sink first, then the source, then the mixer the
    // source refers to.
    std::unique_ptr<ClickMixer> mixer_;
    std::unique_ptr<MixerDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
};

class QtIdleTimer : public IdleTimer {
public:
    QtIdleTimer() { timer_.setSingleShot(true); }

    void start(double seconds, std::function<void()> call) override
    {
        call_ = std::move(call);
        QObject::disconnect(connection_);
        // Each start replaces the previous connection, so only the latest callback runs, once,
        // when the timer fires. Restarting a running timer restarts its countdown.
        connection_ = QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (call_)
                call_();
        });
        // Seconds become whole milliseconds, truncated: 0.25 s gives 250 ms.
        timer_.start(static_cast<int>(seconds * 1000));
    }

    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
    std::function<void()> call_;
};

} // namespace

std::shared_ptr<ClickFeedback> makeClickFeedback(bool enabled)
{
    // The feedback owns its output and its timer. The lambda answers true only while Qt reports
    // the application active.
    return std::make_shared<ClickFeedback>(enabled, std::make_unique<SinkOutput>(), std::make_unique<QtIdleTimer>(),
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
}

} // namespace pellowmar
