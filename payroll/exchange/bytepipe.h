#pragma once

#include <QByteArray>
#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// Bytes handed from one thread to another through a bounded queue, in the
// order written: the writing thread writes into Input(), the reading thread
// reads from Output(), each end a device of its own, so that neither thread
// touches the other's device. A writer that is ahead by Capacity bytes waits
// for the reader; a reader that is ahead waits for the writer.
class TBytePipe {
public:
    explicit TBytePipe(qint64 capacity);
    TBytePipe(const TBytePipe&) = delete;
    TBytePipe& operator=(const TBytePipe&) = delete;

    // The writer's end: sequential, open for writing. A write fails (returns
    // -1) once the reader has given up.
    QIODevice& Input() { return input_; }
    // The reader's end: sequential, open for reading. A read returns 0 (the
    // end) once the writer has ended and every byte was read.
    QIODevice& Output() { return output_; }

    // The writer wrote everything: the reader reads what is left, then the
    // end. Also when the writer fails: the reader then sees a short stream,
    // which its caller discards.
    void EndWriting();
    // The reader reads no more: writes fail from now on.
    void EndReading();

private:
    // One end of the pipe: the writer's or the reader's.
    class TEnd : public QIODevice {
    public:
        TEnd(TBytePipe& pipe, bool writing) : pipe_(pipe), writing_(writing) {}
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 size) override { return writing_ ? -1 : pipe_.Pop(data, size); }
        qint64 writeData(const char* data, qint64 size) override { return writing_ ? pipe_.Push(data, size) : -1; }

    private:
        TBytePipe& pipe_;
        const bool writing_;
    };

    qint64 Push(const char* data, qint64 size);
    qint64 Pop(char* data, qint64 size);

    const qint64 capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> chunks_;
    // Chunks read whole, whose room the next writes take (never more than
    // the queue held at once).
    std::vector<QByteArray> spare_;
    qint64 queued_ = 0;
    qint64 readFromFront_ = 0;
    bool writingEnded_ = false;
    bool readingEnded_ = false;
    TEnd input_;
    TEnd output_;
};
