#pragma once

#include <signal.h>

#include <exception>

namespace rodpump {

// A CSV run's clean end on SIGINT or SIGTERM.  While it lives, the two
// signals are blocked in the thread that makes it and in every thread
// started after it (the calculating threads), and wait for the run to take
// them: the run then stops reading, writes no row after the last whole one,
// removes the card files of rows not written, and the process ends by the
// signal (endBySignal), as it would have at once.  A signal the process was
// started with ignored (nohup, a background job) stays ignored.  Used by
// the thread that reads and writes the rows only.
class RunInterruption {
 public:
  RunInterruption();
  ~RunInterruption();
  RunInterruption(const RunInterruption&) = delete;
  RunInterruption& operator=(const RunInterruption&) = delete;

  // The signal taken, or 0: looks for one without waiting.
  int signal() const;
  bool requested() const { return signal() != 0; }
  // A descriptor that becomes readable when a signal is waiting, for a
  // reader to poll beside its input; -1 when the signals are not watched.
  int wakeDescriptor() const { return signals_; }
  // Ends the process by the signal taken, its action the default; returns
  // only when none was taken.
  void endBySignal();

 private:
  void release();

  sigset_t before_;  // the thread's mask before
  bool blocked_ = false;
  int signals_ = -1;  // a signalfd of the watched signals
  mutable int taken_ = 0;
};

// Thrown where a run waits when its interruption was requested.
class RunInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted by a signal"; }
};

}  // namespace rodpump
