#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

namespace rodpump {

// Where a printed page goes once it is complete: the bytes of one page, lines
// ended by CR LF and the page ended by a form feed, handed over as a whole.

// What became of a page.  A page that was not delivered is saved to a file
// when that is possible, so it is not lost.
struct PageDelivery {
  bool delivered = false;
  // Why the page did not reach the printer, in plain words.  Text from
  // outside (the spooler's messages, error texts, the printer's name) is
  // passed through visibleText, so this is always safe to show.
  std::string problem;
  std::string savedTo;  // the file that holds the page instead; empty when none could be written
  // A signal that asks the program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
  // and arrived while the page was being handed over; 0 when none did.  The
  // delivery stops waiting, ends the spooler it started and saves the page,
  // and takes the signal, which the caller is to raise again once it has
  // said where the page is.
  int interruptedBy = 0;
};

// Told how a delivery that takes a while is going, so a person waiting for
// it can be shown what is happening.
class DeliveryProgress {
 public:
  virtual ~DeliveryProgress() = default;
  // The page has not been taken after a short while (the outlet's notice
  // delay); called at most once a delivery, with the time limit of the whole
  // wait, after which the page is saved instead.
  virtual void stillWaiting(std::chrono::milliseconds timeLimit) = 0;
};

class PageOutlet {
 public:
  virtual ~PageOutlet() = default;
  // progress may be null.
  virtual PageDelivery deliver(std::string_view page, DeliveryProgress* progress) = 0;
};

// How a SystemPrinter reaches the spooler and where it keeps pages it could
// not deliver.  The defaults are those of the installed program.
struct SystemPrinterSetup {
  std::string spoolerProgram = "lp";  // looked up on PATH when it has no slash
  std::string saveDirectory = ".";
  // How long a spooler, or a printer file or device, may take to accept a
  // page before the delivery counts as failed.
  std::chrono::milliseconds deliveryTimeout{60000};
  // How long a delivery goes on before its progress hears that it is still
  // waiting.
  std::chrono::milliseconds waitNoticeDelay{1500};
};

// The printer of the machine.  With an empty printer setting the page goes to
// the CUPS spooler as plain text, `lp -s -o document-format=text/plain`, run
// directly (no shell) with the program's environment, so LPDEST, PRINTER and
// CUPS_SERVER choose the queue as they do for lp itself; the page is on its
// standard input, less its final form feed (the spooler ejects every job's
// last sheet itself, and the CUPS text filter would print the form feed as a
// blank second page).  It is delivered when lp ends with status 0.  With a
// setting the page is appended, byte for byte, form feed included, to the
// file or device of that name, so consecutive pages stack up as on a
// printer's paper.  A page that cannot be delivered is saved to a new file in
// the save directory.
//
// While it waits, SIGPIPE is blocked (a reader or spooler that goes away is a
// failed delivery, not the end of the program), and so are the signals that
// end the program: one of them stops the wait, the spooler is ended and
// reaped, the page is saved, and the signal is handed back in
// PageDelivery::interruptedBy.  No spooler started here outlives a delivery.
// The signal mask is that of the calling thread: deliver from the thread
// that would take those signals (the interactive program has only one).
class SystemPrinter : public PageOutlet {
 public:
  explicit SystemPrinter(std::string printerSetting, SystemPrinterSetup setup = {});
  PageDelivery deliver(std::string_view page, DeliveryProgress* progress = nullptr) override;

 private:
  std::string printerSetting_;
  SystemPrinterSetup setup_;
};

// Writes the page to a file that did not exist before, in `directory`, named
// after the local time `when`: rodpump-page-YYYYMMDD-HHMMSS.txt, or with -2,
// -3, ... before ".txt" when that name is taken.  Returns the absolute path
// of the file, or an empty path and the reason it could not be written.
struct SavedPage {
  std::string path;
  std::string problem;
};
SavedPage savePageToNewFile(std::string_view page, const std::string& directory, std::time_t when);

}  // namespace rodpump
