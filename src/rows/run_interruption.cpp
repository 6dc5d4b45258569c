#include "rows/run_interruption.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace rodpump {

namespace {

bool ignoredAtStart(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

RunInterruption::RunInterruption() {
  sigset_t watched;
  sigemptyset(&watched);
  for (const int sig : {SIGINT, SIGTERM})
    if (!ignoredAtStart(sig)) sigaddset(&watched, sig);
  if (::pthread_sigmask(SIG_BLOCK, &watched, &before_) != 0) return;
  blocked_ = true;
  const int fd = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  // Kept above the standard descriptors: with standard output closed, the
  // descriptor would otherwise take its number and receive the rows.
  if (fd >= 0) {
    signals_ = fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (signals_ != fd) ::close(fd);
  }
  if (signals_ < 0) release();  // the signals keep their way
}

RunInterruption::~RunInterruption() { release(); }

void RunInterruption::release() {
  if (signals_ >= 0) ::close(signals_);
  signals_ = -1;
  // A signal taken is not pending any more, so unblocking delivers none;
  // one that came after is delivered now, with its own action.
  if (blocked_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  blocked_ = false;
}

int RunInterruption::signal() const {
  if (taken_ != 0 || signals_ < 0) return taken_;
  signalfd_siginfo info{};
  if (::read(signals_, &info, sizeof info) == sizeof info)
    taken_ = static_cast<int>(info.ssi_signo);
  return taken_;
}

void RunInterruption::endBySignal() {
  const int sig = signal();
  if (sig == 0) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  release();
  ::raise(sig);
  // A default action that did not end the process: end it as a shell would see it.
  ::_exit(128 + sig);
}

}  // namespace rodpump
