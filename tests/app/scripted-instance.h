#pragma once
// A running app as a later start meets it: the single-instance socket at a
// path, answering each connection as the test says, on a thread of its own so
// that the start's blocking hand-over can run on the test's thread.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace pellowmar::test {

class ScriptedInstance {
public:
    enum class Answer {
        ok,      // reads the message and acknowledges it
        drop,    // reads the message and closes without a word
        silence, // reads the message and never answers
    };

    // The n-th connection gets the n-th answer; later ones get the last.
    ScriptedInstance(const QString& socketPath, std::vector<Answer> answers);
    ~ScriptedInstance();
    ScriptedInstance(const ScriptedInstance&) = delete;
    ScriptedInstance& operator=(const ScriptedInstance&) = delete;

    int connections() const { return connections_; }
    // The messages as they came, one per connection.
    std::vector<QByteArray> messages() const;

private:
    void serve();
    void answer(int connection, Answer answer);

    std::vector<Answer> answers_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> connections_ = 0;
    mutable std::mutex lock_;
    std::vector<QByteArray> messages_;
    std::thread thread_;
};

} // namespace pellowmar::test
