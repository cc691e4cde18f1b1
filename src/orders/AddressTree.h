#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class MemTable;
class TdmBrowserZIV;

// The company's addresses with their contact persons as a two-level tree, filtered by what the
// choice is for. Modes: 1 ship to, 2 invoice to, 3 both; 4 added shows inactive entries too.
// Any other mode filters no purpose (below 4 still without inactive entries).
struct TAddressNode {
  int32_t Id = 0;                      // the address id, or the contact id of a contact person
  QString Name;                        // "AddrName", or the contact's "AttName"
  QString Detail;                      // street and postal line, or the contact's "Title"
  bool Grey = false;                   // an inactive company, address or contact person
  bool Delivery = false;               // the "shipped" image: the address takes shipments
  bool Invoice = false;                // the "quoted" image: the address takes invoices
  std::vector<TAddressNode> Children;  // contact persons, in table order
};

struct TAddressTree {
  std::vector<TAddressNode> Addresses;
  int WantedAddress = -1;  // index of the address node of the wanted address id, -1 when none
  int WantedContact = -1;  // index of the wanted contact under it, -1 when none
};

// The filter text of a mode over the address table's columns.
QString AddressFilterText(int mode);

// Builds the tree from the address table (the columns of the server's address list), sorted by
// kind, address name (ignoring case), address id descending, contact name (ignoring case) and
// contact id descending. The table's own filter is restored afterwards. Rows without a contact
// person give their address only.
TAddressTree BuildAddressTree(MemTable& addresses,
                              int mode,
                              int32_t wantedAddrId,
                              int32_t wantedAttId);

// The address table, fetched from the server only while it is empty (then kept for later fills).
MemTable& AddressTable(TdmBrowserZIV& browser);

// The text block of an address and its contact person: name, address name, street, postal lines
// with the country on its own line; "" when the server knows no such address.
QString ContactInfoText(TdmBrowserZIV& browser, int32_t addrId, int32_t attId);
