#include "dialogue/page_printing.h"

#include <chrono>
#include <csignal>
#include <string>

#include "printing/page_delivery.h"
#include "screens/message_screens.h"

namespace rodpump {

namespace {

// Tells the person at the screen, once the printer has kept them waiting for
// a while, what is going on and how long it may last.
class WaitNotice : public DeliveryProgress {
 public:
  explicit WaitNotice(Console& console) : console_(console) {}
  void stillWaiting(std::chrono::milliseconds timeLimit) override {
    showPrinterWaitNotice(console_, timeLimit);
    shown_ = true;
  }
  bool shown() const { return shown_; }

 private:
  Console& console_;
  bool shown_ = false;
};

}  // namespace

void sendPageToPrinter(Session& session) {
  // Without an outlet (a session that has no printer attached) the page
  // simply stays on the printer channel; nothing is sent anywhere.
  if (session.printer == nullptr) return;

  Console& console = session.console;
  const std::string page = console.takePrinterOutput();
  WaitNotice notice(console);
  const PageDelivery delivery = session.printer->deliver(page, &notice);
  if (delivery.interruptedBy != 0) {
    // The program was told to end while the page was on its way; the
    // delivery has stopped the spooler and saved the page.  The screen says
    // where it is, then the signal does what it would have done (the
    // terminal backend hands the terminal back before the program ends).
    if (!delivery.delivered) {
      showPageLeftAtEndScreen(console, delivery.problem, delivery.savedTo);
      console.noteForExit(delivery.savedTo.empty()
                              ? "rodpump: the page was not printed and could not be saved\n"
                              : "rodpump: the page was not printed; it was saved to " +
                                    delivery.savedTo + "\n");
    }
    std::raise(delivery.interruptedBy);
    console.noteForExit("");
    // A handler that lets the program go on: the session goes on as after
    // any other page.
  }
  if (delivery.delivered) {
    if (notice.shown()) console.clearScreen();
    return;
  }
  showUndeliveredPageScreen(console, delivery.problem, delivery.savedTo);
  console.clearScreen();
}

}  // namespace rodpump
