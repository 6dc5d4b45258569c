#include "dialogue/page_printing.h"

#include <string>

#include "printing/page_delivery.h"
#include "screens/message_screens.h"

namespace rodpump {

void sendPageToPrinter(Session& session) {
  // Without an outlet (a session that has no printer attached) the page
  // simply stays on the printer channel; nothing is sent anywhere.
  if (session.printer == nullptr) return;

  const std::string page = session.console.takePrinterOutput();
  const PageDelivery delivery = session.printer->deliver(page);
  if (delivery.delivered) return;
  showUndeliveredPageScreen(session.console, delivery.problem, delivery.savedTo);
  session.console.clearScreen();
}

}  // namespace rodpump
