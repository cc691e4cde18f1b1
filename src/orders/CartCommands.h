#pragma once

class DocumentRegistry;
class TfraCart;
class TfraQuoteTQ;

// The main window's cart, null until its pane was made.
TfraCart* mainCart();
// The quotation wrapper's cart button adds the selected cell to the main window's cart.
void ConnectQuoteToCart(TfraQuoteTQ& wrapper);
// The "Cart" pane (set up again for each user that logs in) and the "Show Cart" command.
void RegisterCartCommands(DocumentRegistry& registry);
// The main window's cart set up for the current session (null until its pane was made).
TfraCart* mainCartForSession();
