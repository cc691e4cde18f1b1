#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What the connector chooser decides without a window: the variant grammar of a catalogue row,
// the part number and description a choice gives, the row's rule price for a part number, and the
// product texts sent to the server. Variant definitions and price rules are server texts, so
// every function here takes any text without failing.

// One parameter line of a variant definition:
//   "Label=frag=Text|frag=Text"           a choice of options ("frag=Text"; a lone option may be
//                                          written without "=", its whole text is the fragment)
//   "{n}Label=group0{}group1{}..."        options that follow the choice of parameter line n
class ConnVariantParam {
public:
  // Reads a definition line; linked parameters start on their group 0.
  void SetParam(const QString& line);
  // Loads option group k of a linked parameter; unlinked parameters and an out-of-range k leave
  // the options alone. The first option is chosen when the parameter is visible.
  void SetLinkVal(int k);
  void Choose(int index) { fIndex = index >= 0 && index < fOptions.size() ? index : -1; }

  const QString& Param() const { return fParam; }
  const QString& Label() const { return fLabel; }
  int Linked() const { return fLinked; }
  bool Visible() const { return fVisible; }
  int Index() const { return fIndex; }
  // The option lines ("frag=Text") and what the drop-down shows of them.
  const QStringList& Options() const { return fOptions; }
  QStringList DisplayTexts() const;
  // The part-number fragment: the chosen option's fragment, or with fewer than two options the
  // option text itself.
  QString Pnr() const;
  // "Label: Text" of the chosen option.
  QString Spec() const;

private:
  void setOptions(const QString& joined);

  QString fParam;
  QString fLabel;
  QStringList fOptions;
  int fLinked = -1;
  int fIndex = -1;
  bool fVisible = false;
};

// A connector's variant: one parameter per definition line, the part number (one fragment and a
// blank per line, so token k of the name is line k's fragment) and the description.
class ConnVariant {
public:
  // Replaces the parameters; visible ones start on their first option.
  void SetVariants(const QString& variants);
  // The user picked option index of parameter i: parameters after it that are linked to it load
  // the matching group.
  void Choose(int i, int index);
  // Recomputes name and description after parameter `changed` (-1: none) changed.
  void Rebuild(int changed);

  std::vector<ConnVariantParam>& Params() { return fParams; }
  const std::vector<ConnVariantParam>& Params() const { return fParams; }
  const QString& Name() const { return fName; }
  // The visible parameters' "Label: Text" lines, each ending with a line break.
  const QString& SpecLines() const { return fSpecLines; }

private:
  std::vector<ConnVariantParam> fParams;
  QString fName;
  QString fSpecLines;
};

// The contacts a chosen variant has, read from the choice that names them: "6 pins" or "4 poles"
// is one row of that many, "2x5 pins" two rows of five. A catalogue row has one picture whatever
// its pin count; this is what lets the chooser show the count chosen. No such choice, or counts
// beyond what a connector has (more than 8 rows or 100 contacts a row): rows and perRow are 0.
// The housing colour and the plating chosen ("Colour" and "Plating" lines) come with them, so that
// the picture does not contradict those choices either; empty where the variant has no such line.
struct ConnContacts {
  int rows = 0;
  int perRow = 0;
  bool poles = false;  // screw terminals rather than pins
  QString colour;      // the chosen text of the housing colour line, as "Blue"
  QString plating;     // the chosen text of the "Plating" line, "Tin" (a fixed line: its code, "G")
};
ConnContacts ConnChosenContacts(const ConnVariant& v);

// The total the price rules give a part number: one rule line per "k=items", applied in order to
// blank-separated token k with the running total.
int64_t ConnRulePrice(const QString& name, const QString& rules);
// One line's items applied to token t with the incoming total.
int64_t ConnRuleLine(const QString& token, const QString& items, int64_t total);
// The factory price shown beside a rule price: a / 1.3, halves to even.
int64_t ConnFactoryPrice(int64_t rulePrice);

// The product's own price for a rule price a: one quantity curve whose default is the price per
// piece and whose single segment gives a per 1000, on one line with "<NL>" for line breaks.
QString ConnCurvePriceText(double a);

// The Name=Value texts of a connector product.
struct ConnProductText {
  QString prodNr;       // "" for the pricing product
  QString name;
  QString description;  // the frame's description
  int32_t styleId = 0;  // the catalogue row's id
  QString styleName;    // the catalogue leaf's caption
  QString publisherId;  // "" for the pricing product
  QString publisherName;
  QString price;        // the ProductPrice text, line breaks as "<NL>"; "" for none
  QString text;         // the description text (line breaks written as "<NL>")
};
QString ConnProductNVPs(const ConnProductText& p);
// "CONN" and the sequence number with at least four digits.
QString ConnProductNumber(int32_t seq);
// The catalogue leaf's caption: the description without the class, pitch and mounting texts.
QString ConnLeafCaption(const QString& description, const QString& cls, const QString& pitch, const QString& smt);
