#include "rows/row_pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "rows/run_interruption.h"
#include "rows/usable_processors.h"

namespace rodpump {

RowPipeline::RowPipeline(Stages& stages, std::size_t slots, unsigned workers)
    : stages_(stages), done_(std::max<std::size_t>(slots, 1), 1), queue_(done_.size()) {
  const unsigned count = workerCount(workers);
  try {
    workers_.reserve(count);
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      workers_.push_back(stages_.makeWorker());
      Worker& worker = *workers_.back();
      threads_.emplace_back([this, &worker] { work(worker); });
    }
  } catch (const std::exception&) {
    // std::system_error from a process limit, std::bad_alloc: fewer threads.
  }
  if (threads_.empty()) ownWorker_ = stages_.makeWorker();
}

RowPipeline::~RowPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void RowPipeline::abandon() {
  {
    std::lock_guard lock(mutex_);
    queueSize_ = 0;
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  inFlight_ = 0;
  claimed_ = false;
}

unsigned RowPipeline::workerCount(unsigned workers) {
  if (workers != 0) return workers;
  return std::clamp(usableProcessors(), 1u, 32u);
}

std::size_t RowPipeline::claim() {
  if (!claimed_) {
    while (inFlight_ == slotCount()) writeOldest();
    claimed_ = true;
  }
  return next_;
}

void RowPipeline::submit() {
  const std::size_t slot = claim();
  claimed_ = false;
  next_ = (next_ + 1) % slotCount();
  ++inFlight_;
  if (threads_.empty()) {
    ownWorker_->calculate(slot);
    return;  // done_ stays set
  }
  {
    std::lock_guard lock(mutex_);
    done_[slot] = 0;
    queue_[(queueHead_ + queueSize_++) % queue_.size()] = slot;
  }
  workAvailable_.notify_one();
}

void RowPipeline::submitCalculated() {
  claim();
  claimed_ = false;
  next_ = (next_ + 1) % slotCount();
  ++inFlight_;
}

void RowPipeline::writeFinished() {
  while (inFlight_ > 0) {
    {
      std::lock_guard lock(mutex_);
      if (done_[oldest()] == 0) return;
    }
    writeOldest();
  }
}

void RowPipeline::writeAll() {
  while (inFlight_ > 0) writeOldest();
}

void RowPipeline::writeOldest() {
  const std::size_t slot = oldest();
  {
    std::unique_lock lock(mutex_);
    waitingFor_ = slot;
    // A slow unit: what was written before it goes out now, and so do its
    // own rows as they are finished.
    while (!unitDone_.wait_for(lock, patience, [&] { return done_[slot] != 0; })) {
      if (interruption_ != nullptr && interruption_->requested()) {
        waitingFor_ = noSlot;
        throw RunInterrupted();
      }
      lock.unlock();
      stages_.writePart(slot);
      stages_.beforeWaiting();
      lock.lock();
    }
    waitingFor_ = noSlot;
  }
  --inFlight_;
  stages_.write(slot);
}

void RowPipeline::work(Worker& worker) {
  for (;;) {
    std::size_t slot;
    {
      std::unique_lock lock(mutex_);
      workAvailable_.wait(lock, [&] { return stopping_ || queueSize_ != 0; });
      if (queueSize_ == 0) return;
      slot = queue_[queueHead_];
      queueHead_ = (queueHead_ + 1) % queue_.size();
      --queueSize_;
    }
    worker.calculate(slot);
    bool awaited;
    {
      std::lock_guard lock(mutex_);
      done_[slot] = 1;
      awaited = waitingFor_ == slot;
    }
    // Only the unit the writer waits for wakes it: the others it finds done.
    if (awaited) unitDone_.notify_one();
  }
}

void StopReason::set(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
    set("out of memory");
  else
    set(e.what());
}

void StopReason::set(const char* reason) {
  if (!*this) std::snprintf(text_, sizeof text_, "%s", reason);
}

void PipelineOutput::write(std::string_view bytes) {
  if (failed()) return;
  errno = 0;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  unflushed_ = true;
  check();
}

void PipelineOutput::flush() {
  if (failed()) return;
  errno = 0;
  out_.flush();
  unflushed_ = false;
  lastFlush_ = std::chrono::steady_clock::now();
  check();
}

void PipelineOutput::flushNowAndThen(std::chrono::milliseconds every) {
  if (unflushed_ && std::chrono::steady_clock::now() - lastFlush_ >= every) flush();
}

void PipelineOutput::check() {
  if (out_) return;
  failure_ = errno != 0 ? std::strerror(errno) : "write error";
}

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = ::sigaction(SIGXFSZ, &ignore, &before_) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  if (saved_) ::sigaction(SIGXFSZ, &before_, nullptr);
}

}  // namespace rodpump
