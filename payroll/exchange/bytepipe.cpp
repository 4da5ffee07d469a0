#include "payroll/exchange/bytepipe.h"

#include <cstring>

TBytePipe::TBytePipe(qint64 capacity) : capacity_(capacity), input_(*this, true), output_(*this, false)
{
    // Unbuffered: QIODevice's own buffers would hold bytes back from the
    // other end.
    input_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    output_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TBytePipe::EndWriting()
{
    {
        std::lock_guard lock(mutex_);
        writingEnded_ = true;
    }
    changed_.notify_all();
}

void TBytePipe::EndReading()
{
    {
        std::lock_guard lock(mutex_);
        readingEnded_ = true;
        chunks_.clear();
        spare_.clear();
        queued_ = 0;
        readFromFront_ = 0;
    }
    changed_.notify_all();
}

qint64 TBytePipe::Push(const char* data, qint64 size)
{
    if (size == 0)
        return 0;
    std::unique_lock lock(mutex_);
    // A write larger than the whole capacity waits only for an empty queue.
    changed_.wait(lock, [&] { return readingEnded_ || queued_ == 0 || queued_ + size <= capacity_; });
    if (readingEnded_ || writingEnded_)
        return -1;
    // A chunk the reader is done with takes the bytes: the pipe's memory
    // is taken once, not anew for every write.
    if (spare_.empty()) {
        chunks_.emplace_back(data, size);
    } else {
        QByteArray& chunk = chunks_.emplace_back(std::move(spare_.back()));
        spare_.pop_back();
        chunk.resize(size);
        std::memcpy(chunk.data(), data, size_t(size));
    }
    queued_ += size;
    lock.unlock();
    changed_.notify_all();
    return size;
}

qint64 TBytePipe::Pop(char* data, qint64 size)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return readingEnded_ || queued_ > 0 || writingEnded_; });
    qint64 done = 0;
    while (done < size && !chunks_.empty()) {
        const QByteArray& front = chunks_.front();
        const qint64 take = qMin(size - done, front.size() - readFromFront_);
        std::memcpy(data + done, front.constData() + readFromFront_, size_t(take));
        done += take;
        readFromFront_ += take;
        if (readFromFront_ == front.size()) {
            spare_.push_back(std::move(chunks_.front()));
            chunks_.pop_front();
            readFromFront_ = 0;
        }
    }
    queued_ -= done;
    lock.unlock();
    if (done > 0)
        changed_.notify_all();
    return done;
}
