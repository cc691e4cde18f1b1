/*
 * Registers the menu tool that asks for a quotation number and hands it to a modal viewer tied to
 * the session's cart.
 */
#include "orders/QuoteVwrCommands.h"

#include "orders/CartCommands.h"
#include "orders/dlgQuoteVwr.h"
#include "orders/fraCart.h"
#include "orders/fraQuoteDetail.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "widgets/DocumentRegistry.h"

#include <QApplication>

namespace {

void openQuotation() {
  TextRequest request;
  request.caption = QStringLiteral("Open quotation");
  request.prompt = QStringLiteral("Quotation number:");
  // Judges the trimmed text, the same form that later goes to the viewer. An empty entry is
  // refused without a message of its own.
  request.validator = [](const QString& text, QString& message) {
    if (text.trimmed().isEmpty()) return false;
    if (text.trimmed().contains(QLatin1Char(' '))) {
      message = QStringLiteral("A quotation number holds no blanks.");
      return false;
    }
    return true;
  };
  QString number;
  if (!InputQuery(request, number)) return;
  try {
    TfraCart* cart = mainCartForSession();
    TdlgQuoteVwr dlg(QApplication::activeWindow());
    dlg.fra->SetCart(cart);
    // An ordered cell shows the cart, as the quotation frame's cart button does.
    QObject::connect(dlg.fra, &TfraQuoteDetail::OnCart, &dlg, [cart] {
      // A widget is visible only when its ancestors are, so the walk shows the cart and then each
      // parent up to the window.
      for (QWidget* w = cart; w; w = w->parentWidget()) w->show();
    });
    dlg.fra->SetQuoteNr(number.trimmed());
    dlg.exec();
  } catch (const Exception& e) {
    // The cart lookup lies inside the try too, so its failure also ends in a message.
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

}  // namespace

void RegisterQuoteVwrCommands(DocumentRegistry& registry) {
  DocumentRegistry::ModuleCommand open;
  open.caption = QStringLiteral("Open quotation...");
  open.hint = QStringLiteral("Show a stored quotation by its number, print, mail or order it");
  open.online = true;
  open.run = [] { openQuotation(); };
  registry.RegisterTool(std::move(open));
}
