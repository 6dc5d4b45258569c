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
  std::string problem;  // why the page did not reach the printer, in plain words
  std::string savedTo;  // the file that holds the page instead; empty when none could be written
};

class PageOutlet {
 public:
  virtual ~PageOutlet() = default;
  virtual PageDelivery deliver(std::string_view page) = 0;
};

// How a SystemPrinter reaches the spooler and where it keeps pages it could
// not deliver.  The defaults are those of the installed program.
struct SystemPrinterSetup {
  std::string spoolerProgram = "lp";  // looked up on PATH when it has no slash
  std::string saveDirectory = ".";
  // How long a spooler, or a printer file or device, may take to accept a
  // page before the delivery counts as failed.
  std::chrono::milliseconds deliveryTimeout{60000};
};

// The printer of the machine.  With an empty printer setting the page goes to
// the CUPS spooler: `lp -s -o raw`, run directly (no shell), the page on its
// standard input; it is delivered when lp ends with status 0.  With a setting
// the page is appended as raw bytes to the file or device of that name, so
// consecutive pages stack up as on a printer's paper.  A page that cannot be
// delivered is saved to a new file in the save directory.
class SystemPrinter : public PageOutlet {
 public:
  explicit SystemPrinter(std::string printerSetting, SystemPrinterSetup setup = {});
  PageDelivery deliver(std::string_view page) override;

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
