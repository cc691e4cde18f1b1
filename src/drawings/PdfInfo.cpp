// Rewrites the document information of a finished PDF in memory, and reads it back.
// SetPdfInformation opens the bytes with qpdf, fills the information dictionary and a new XMP
// metadata stream from the same entries and time stamp, and writes the document anew. The time
// comes in as an argument and the clock is not read here, which keeps the output repeatable.
// Errors from qpdf leave SetPdfInformation as EFileError, while ReadPdfInformation turns them into
// an empty list.
#define POINTERHOLDER_TRANSITION 4  // qpdf: std::shared_ptr only, no legacy holder
#include "drawings/PdfInfo.h"

#include "platform/Exception.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QtGlobal>

#include <memory>
#include <string>

namespace {

std::string utf8(const QString& s) {
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), size_t(b.size()));
}

// "D:YYYYMMDDHHmmSS+00'00'" in UTC.
std::string pdfDate(const QDateTime& stamp) {
  // The stamp is turned to UTC first, so 14:05:09 in a zone two hours ahead ends in 120509+00'00'.
  // The offset is joined on afterwards because quotes have a meaning inside a Qt format string.
  return utf8(stamp.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss")) +
              QStringLiteral("+00'00'"));
}

QString xmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

// With a repeated key the last entry wins, just as the later replaceKey wins in SetPdfInformation,
// so both records agree.
QString infoValue(const TPdfInfoEntries& entries, const QString& key) {
  QString result;
  for (const auto& e : entries)
    if (e.first == key) result = e.second;
  return result;
}

// The XMP packet Qt would write, but with our dates and texts, so it does not vary run to run.
std::string xmpPacket(const TPdfInfoEntries& entries, const QDateTime& stamp) {
  const QString date = stamp.toUTC().toString(Qt::ISODate);
  QString x = QStringLiteral(
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
      " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n");
  const QString title = infoValue(entries, QStringLiteral("Title"));
  if (!title.isEmpty())
    x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt>"
                        "</dc:title>\n")
             .arg(xmlEscaped(title));
  const QString author = infoValue(entries, QStringLiteral("Author"));
  if (!author.isEmpty())
    x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
             .arg(xmlEscaped(author));
  const QString creator = infoValue(entries, QStringLiteral("Creator"));
  if (!creator.isEmpty())
    x += QStringLiteral("<xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(xmlEscaped(creator));
  // arg works on this piece before it is appended, so a "%1" inside a title already in the packet
  // is left alone.
  x += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n<xmp:ModifyDate>%1</xmp:ModifyDate>\n"
                      "<pdf:Producer>%2</pdf:Producer>\n")
           .arg(date, xmlEscaped(PdfLibraryVersion()));
  x += QStringLiteral("</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
  return utf8(x);
}

}  // namespace

QString PdfLibraryVersion() {
  return QStringLiteral("Qt %1, qpdf %2")
      .arg(QString::fromLatin1(qVersion()), QString::fromStdString(QPDF::QPDFVersion()));
}

QByteArray SetPdfInformation(const QByteArray& pdf, const TPdfInfoEntries& entries,
                             const QDateTime& stamp) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    // qpdf reads from these bytes without copying them, so pdf must stay alive until the writer
    // has finished.
    doc.processMemoryFile("drawing", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle trailer = doc.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      info = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    // Qt's own title and creator make way for ours; its producer stays.
    for (const char* key : {"/Title", "/Creator", "/Author", "/Subject"}) info.removeKey(key);
    for (const auto& [key, value] : entries)
      info.replaceKey("/" + utf8(key), QPDFObjectHandle::newUnicodeString(utf8(value)));
    // The producer and the two dates are set after the entries, so they replace whatever the
    // caller passed under those keys.
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(utf8(PdfLibraryVersion())));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(stamp)));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(stamp)));

    // A new stream takes the place of a packet already in the input, which would still carry its
    // own dates.
    QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&doc, xmpPacket(entries, stamp));
    xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    doc.getRoot().replaceKey("/Metadata", xmp);

    QPDFWriter writer(doc);
    writer.setOutputMemory();
    // The ID is then computed from the written content; by default it would also depend on the
    // time.
    writer.setDeterministicID(true);
    writer.setStreamDataMode(qpdf_s_compress);
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    // QByteArray copies the bytes here, because the buffer is released on return.
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  } catch (const std::exception& e) {
    throw EFileError(QStringLiteral("The PDF could not be completed: %1")
                         .arg(QString::fromUtf8(e.what())));
  }
}

TPdfInfoEntries ReadPdfInformation(const QByteArray& pdf) {
  TPdfInfoEntries result;
  if (!pdf.startsWith("%PDF-")) return result;
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("document", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle info = doc.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return result;
    for (const std::string& key : info.getKeys()) {
      QPDFObjectHandle value = info.getKey(key);
      // Entries that are not strings, such as a /Trapped name, are left out.
      if (!value.isString()) continue;
      result.emplace_back(QString::fromStdString(key.substr(1)),
                          QString::fromStdString(value.getUTF8Value()));
    }
  } catch (const std::exception&) {
    // An error halfway through leaves no partial list.
    result.clear();
  }
  return result;
}
