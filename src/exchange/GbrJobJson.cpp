// Reading and writing the job's JSON text.
#include "exchange/GbrJob.h"
#include "exchange/JsonRecord.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/JsonProps.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QStringConverter>
#include <QStringDecoder>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = QStringLiteral("Unknown property ignored: GbrJob");

// The job's messages name the record's path: "Unknown property ignored: GbrJob|Header: Key".
template <typename Member>
void readObject(JsonReader& r, QStringList& unknown, const QString& where, Member member) {
  readJsonRecord(r, unknown, kPrefix + where + QStringLiteral(": "), member);
}

// Arrays of strings and of integers: entries up to the end of the array or a null; other entries
// are passed over whole. A lone string stands for a list of one.
QStringList readStrings(JsonReader& r) {
  QStringList result;
  r.Read();
  if (r.TokenType() == JsonToken::String) return {r.Value()};
  if (r.TokenType() != JsonToken::StartArray) {
    r.Skip();
    return result;
  }
  bool taking = true;
  while (r.Read() && r.TokenType() != JsonToken::EndArray) {
    if (r.TokenType() == JsonToken::Null) taking = false;
    if (taking && r.TokenType() == JsonToken::String) result << r.Value();
    r.Skip();
  }
  return result;
}

std::vector<int32_t> readIntegers(JsonReader& r) {
  std::vector<int32_t> result;
  r.Read();
  if (r.TokenType() != JsonToken::StartArray) {
    r.Skip();
    return result;
  }
  bool taking = true;
  while (r.Read() && r.TokenType() != JsonToken::EndArray) {
    if (r.TokenType() == JsonToken::Null) taking = false;
    if (taking && r.TokenType() == JsonToken::Integer) {
      bool ok = false;
      const qlonglong v = r.Value().toLongLong(&ok);
      if (ok && v >= INT32_MIN && v <= INT32_MAX) result.push_back(static_cast<int32_t>(v));
    }
    r.Skip();
  }
  return result;
}

// An array of records: one entry per object, up to the end of the array or a null. A key given
// twice appends to the entries read before.
template <typename Record>
void readRecords(JsonReader& r, QStringList& unknown, std::vector<Record>& list) {
  if (r.PeekType() == JsonToken::StartObject) {  // a lone object for a list of one
    list.emplace_back().Create(r, unknown);
    return;
  }
  r.Read();
  if (r.TokenType() != JsonToken::StartArray) {
    r.Skip();
    return;
  }
  bool taking = true;
  for (;;) {
    const JsonToken next = r.PeekType();
    if (next == JsonToken::EndArray || next == JsonToken::None) {
      r.Read();
      return;
    }
    if (next == JsonToken::Null) taking = false;
    if (taking && next == JsonToken::StartObject)
      list.emplace_back().Create(r, unknown);
    else
      r.SkipValue();
  }
}

// Written only when it means something: a positive finite number.
bool positive(double v) {
  return std::isfinite(v) && v > 0;
}

void writeText(JsonWriter& w, const char* name, const QString& v) {
  if (!v.isEmpty()) WriteJsonProp(w, QLatin1String(name), v);
}
void writePositive(JsonWriter& w, const char* name, double v) {
  if (positive(v)) WriteJsonProp(w, QLatin1String(name), v);
}
void writeFlag(JsonWriter& w, const char* name, bool v) {
  if (v) WriteJsonProp(w, QLatin1String(name), true);
}
// The outline sizes go out as single-precision numbers rounded to four decimals; one that rounds
// to nothing is left out with the zeros, so that what we write reads back to what we wrote.
void writeSize(JsonWriter& w, const char* name, double v) {
  if (positive(v) && RoundSingleForJson(static_cast<float>(v)) > 0)
    WriteJsonProp(w, QLatin1String(name), static_cast<float>(v));
}

// Path endings and the file formats they stand for; comparisons ignore case.
QString formatOfPath(const QString& path) {
  const auto ends = [&](const char* e) {
    return path.endsWith(QLatin1String(e), Qt::CaseInsensitive);
  };
  if (ends(".gbr")) return QStringLiteral("Gerber");
  if (ends(".xnc")) return QStringLiteral("XNC");
  if (ends(".drl") || ends(".nc") || ends(".exc")) return QStringLiteral("NC");
  if (path.right(5).contains(QLatin1String(".sm"), Qt::CaseInsensitive))
    return QStringLiteral("SM");
  if (ends(".356") || ends(".ipc")) return QStringLiteral("IPC356");
  return QStringLiteral("Other");
}

}  // namespace

// ISO 8601 with milliseconds and the local offset, "Z" when it is zero.
QString GbrJobCreationDate(const QDateTime& now) {
  QString text = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const int offset = now.offsetFromUtc();
  if (offset == 0) return text + QLatin1Char('Z');
  const int minutes = std::abs(offset) / 60;
  return text + (offset > 0 ? QLatin1Char('+') : QLatin1Char('-')) +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// --- reading ---------------------------------------------------------------------------------
// One line a key: the tables of keys read best as tables.
// clang-format off

void TGbrJobSw::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|Header|GenerationSoftware"), [&](const QString& k) {
    if (jsonKeyIs(k, "Vendor"_L1)) Vendor = r.ReadAsString();
    else if (jsonKeyIs(k, "Application"_L1)) AppName = r.ReadAsString();
    else if (jsonKeyIs(k, "Version"_L1)) Version = r.ReadAsString();
    else return false;
    return true;
  });
}

void TGbrJobHdr::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|Header"), [&](const QString& k) {
    if (jsonKeyIs(k, "GenerationSoftware"_L1)) Sw.Create(r, unknown);
    else if (jsonKeyIs(k, "CreationDate"_L1)) TimeStamp = r.ReadAsString();
    else if (jsonKeyIs(k, "Comment"_L1)) Cmt = r.ReadAsString();
    else if (jsonKeyIs(k, "Part"_L1)) r.SkipValue();
    else return false;
    return true;
  });
}

void TGbrJobID::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|GeneralSpecs|ProjectId"), [&](const QString& k) {
    if (jsonKeyIs(k, "Name"_L1) || jsonKeyIs(k, "ProjectID"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "GUID"_L1)) GUID = r.ReadAsString();
    else if (jsonKeyIs(k, "Revision"_L1)) Rev = r.ReadAsString();
    else return false;
    return true;
  });
}

void TGbrJobSize::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|GeneralSpecs|Size"), [&](const QString& k) {
    if (jsonKeyIs(k, "X"_L1)) X = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Y"_L1)) Y = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Tol+"_L1)) TolP = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Tol-"_L1)) TolM = r.ReadAsDouble();
    else return false;
    return true;
  });
}

void TGbrJobSpec::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|GeneralSpecs"), [&](const QString& k) {
    if (jsonKeyIs(k, "ProjectId"_L1) || jsonKeyIs(k, "Name"_L1)) ID.Create(r, unknown);
    else if (jsonKeyIs(k, "Owner"_L1)) Owner = r.ReadAsString();
    else if (jsonKeyIs(k, "Size"_L1)) Size.Create(r, unknown);
    else if (jsonKeyIs(k, "LayerNumber"_L1)) Layers = r.ReadAsInt32();
    else if (jsonKeyIs(k, "BoardThickness"_L1)) Thick = r.ReadAsDouble();
    else if (jsonKeyIs(k, "IPC-2221-Type"_L1)) IPC2221 = r.ReadAsInt32();
    else if (jsonKeyIs(k, "IPC-600-Class"_L1)) IPC600 = r.ReadAsString();
    else if (jsonKeyIs(k, "Standard"_L1)) Stds = r.ReadAsString();
    else if (jsonKeyIs(k, "ImpedanceControlled"_L1)) ImpCtl = ReadJsonBool(r);
    else if (jsonKeyIs(k, "UL_Logo"_L1)) ULLogo = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Fabricator_Logo"_L1)) FabLogo = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Fabricator_Datecode"_L1)) FabDate = ReadJsonBool(r);
    else if (jsonKeyIs(k, "ViaProtection"_L1)) Vias = readStrings(r);
    else if (jsonKeyIs(k, "HolePlatingThickness"_L1)) Plating = r.ReadAsDouble();
    else if (jsonKeyIs(k, "HalogenFree"_L1)) HalFree = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Press-fit"_L1)) PressFit = ReadJsonBool(r);
    else if (jsonKeyIs(k, "HeatSinkPaste"_L1)) HeatSinkPaste = ReadJsonBool(r);
    else if (jsonKeyIs(k, "EdgePlating"_L1)) EdgePlating = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Castellated"_L1)) HalfMoon = ReadJsonBool(r);
    else if (jsonKeyIs(k, "EdgeConnector"_L1)) EdgeConn = ReadJsonBool(r);
    else if (jsonKeyIs(k, "EdgeConnectorBevelled"_L1)) EdgeBevel = ReadJsonBool(r);
    else if (jsonKeyIs(k, "HardGoldArea"_L1)) HardGold = r.ReadAsDouble();
    else if (jsonKeyIs(k, "RoHS"_L1)) RoHS = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Finish"_L1)) Finish = r.ReadAsString();
    else if (jsonKeyIs(k, "Foil"_L1)) Foil = r.ReadAsString();
    else if (jsonKeyIs(k, "Substrates"_L1)) Matls = readStrings(r);
    else if (jsonKeyIs(k, "Material_Tg"_L1)) Tg = r.ReadAsDouble();
    else if (jsonKeyIs(k, "ITAR"_L1)) ITAR = ReadJsonBool(r);
    else if (jsonKeyIs(k, "ElectricalTest"_L1)) ElTest = ReadJsonBool(r);
    else if (jsonKeyIs(k, "Notes"_L1)) Cmt = r.ReadAsString();
    else if (jsonKeyIs(k, "Part"_L1)) Part = r.ReadAsString();
    else return false;
    return true;
  });
  // Older tools wrote "HAL" and "Immersion gold (ENIG)"; both name the finishes of today.
  Finish.replace(QLatin1String("HAL "), QLatin1String("HASL "));
  if (Finish.endsWith(QLatin1String("(ENIG)"))) Finish = QStringLiteral("ENIG");
}

void TGbrJobMatl::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|MaterialStackup"), [&](const QString& k) {
    if (jsonKeyIs(k, "Type"_L1)) Style = r.ReadAsString();
    else if (jsonKeyIs(k, "Thickness"_L1)) Thick = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Color"_L1)) {
      const QString color = r.ReadAsString();
      const qsizetype comma = color.indexOf(QLatin1Char(','));
      Color = comma < 0 ? color : color.left(comma);
      Finish = comma < 0 ? QString() : color.mid(comma + 1);
    } else if (jsonKeyIs(k, "DielectricConstant"_L1)) Er = r.ReadAsDouble();
    else if (jsonKeyIs(k, "LossTangent"_L1)) Loss = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Conductivity"_L1)) Cond = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Tg"_L1)) Tg = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Material"_L1)) Matl = r.ReadAsString();
    else if (jsonKeyIs(k, "Name"_L1)) Name = r.ReadAsString();
    else if (jsonKeyIs(k, "Substacks"_L1)) Substacks = readIntegers(r);
    else if (jsonKeyIs(k, "Note"_L1) || jsonKeyIs(k, "Notes"_L1)) Cmt = r.ReadAsString();
    else return false;
    return true;
  });
}

void TGbrJobRules::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|DesignRules"), [&](const QString& k) {
    if (jsonKeyIs(k, "Layers"_L1)) Layers = r.ReadAsString();
    else if (jsonKeyIs(k, "PadToPad"_L1)) PadToPad = r.ReadAsDouble();
    else if (jsonKeyIs(k, "PadToTrack"_L1)) PadToTrack = r.ReadAsDouble();
    else if (jsonKeyIs(k, "PadToRegion"_L1)) PadToReg = r.ReadAsDouble();
    else if (jsonKeyIs(k, "TrackToTrack"_L1)) TrackToTrack = r.ReadAsDouble();
    else if (jsonKeyIs(k, "TrackToRegion"_L1)) TrackToReg = r.ReadAsDouble();
    else if (jsonKeyIs(k, "RegionToRegion"_L1)) RegToReg = r.ReadAsDouble();
    else if (jsonKeyIs(k, "MinLineWidth"_L1)) MinLine = r.ReadAsDouble();
    else if (jsonKeyIs(k, "MinRing"_L1)) MinRing = r.ReadAsDouble();
    else if (jsonKeyIs(k, "MinClearanceToProfile"_L1)) MinCuToEdge = r.ReadAsDouble();
    else if (jsonKeyIs(k, "Notes"_L1)) Cmt = r.ReadAsString();
    else return false;
    return true;
  });
}

void TGbrJobFile::Create(JsonReader& r, QStringList& unknown) {
  Clear();
  readObject(r, unknown, QStringLiteral("|FilesAttributes"), [&](const QString& k) {
    if (jsonKeyIs(k, "Path"_L1)) Path = r.ReadAsString();
    else if (jsonKeyIs(k, "FileFunction"_L1)) FileFunc = r.ReadAsString();
    else if (jsonKeyIs(k, "FilePolarity"_L1)) Polarity = r.ReadAsString();
    else if (jsonKeyIs(k, "FileFormat"_L1)) FileFormat = r.ReadAsString();
    else return false;
    return true;
  });
}

// clang-format on

TGbrJob TGbrJob::Read(const QString& json, QStringList& unknown) {
  JsonReader r(json);
  TGbrJob job;
  if (r.PeekType() != JsonToken::StartObject) {
    r.Read();
    r.Fail(QStringLiteral("A Gerber job file holds one JSON object"));
  }
  readObject(r, unknown, QString(), [&](const QString& k) {
    if (jsonKeyIs(k, "Header"_L1))
      job.Hdr.Create(r, unknown);
    else if (jsonKeyIs(k, "GeneralSpecs"_L1) || jsonKeyIs(k, "Overall"_L1))
      job.Specs.Create(r, unknown);
    else if (jsonKeyIs(k, "MaterialStackup"_L1))
      readRecords(r, unknown, job.Matls);
    else if (jsonKeyIs(k, "DesignRules"_L1))
      readRecords(r, unknown, job.Rules);
    else if (jsonKeyIs(k, "FilesAttributes"_L1))
      readRecords(r, unknown, job.Files);
    else
      return false;
    return true;
  });
  return job;
}

TGbrJob TGbrJob::Create(const QString& json) {
  QStringList unknown;
  TGbrJob job;
  try {
    job = Read(json, unknown);
  } catch (...) {
    // The keys met before the text went wrong were reported before the error reaches the caller.
    showReadMessages(unknown);
    throw;
  }
  showReadMessages(unknown);
  return job;
}

TGbrJob TGbrJob::Create(QIODevice& s) {
  // Refused before reading: even in UTF-16 such a stream holds more text than the reader takes.
  if (s.size() > 2 * JsonReader::kMaxTextBytes)
    throw EJsonError(QStringLiteral("JSON text longer than 64 MB"), 1, 1);
  s.seek(0);
  const QByteArray bytes = s.readAll();
  const auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
  return Create(QString(decoder(bytes)));
}

// --- writing ---------------------------------------------------------------------------------

void TGbrJobSw::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(QStringLiteral("GenerationSoftware"));
  w.StartObject();
  writeText(w, "Vendor", Vendor);
  writeText(w, "Application", AppName);
  writeText(w, "Version", Version);
  w.EndObject();
}

void TGbrJobHdr::Write(JsonWriter& w) const {
  w.Name(QStringLiteral("Header"));
  w.StartObject();
  Sw.Write(w);
  WriteJsonProp(w, QStringLiteral("CreationDate"), GbrJobCreationDate(currentDateTime()));
  writeText(w, "Comment", Cmt);
  w.EndObject();
}

void TGbrJobID::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(QStringLiteral("ProjectId"));
  w.StartObject();
  writeText(w, "Name", Name);
  writeText(w, "GUID", GUID);
  writeText(w, "Revision", Rev);
  w.EndObject();
}

void TGbrJobSize::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(QStringLiteral("Size"));
  w.StartObject();
  writeSize(w, "X", X);
  writeSize(w, "Y", Y);
  writeSize(w, "Tol+", TolP);
  writeSize(w, "Tol-", TolM);
  w.EndObject();
}

void TGbrJobSpec::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.Name(QStringLiteral("GeneralSpecs"));
  w.StartObject();
  writeText(w, "Owner", Owner);
  ID.Write(w);
  Size.Write(w);
  if (Layers > 0) WriteJsonProp(w, QStringLiteral("LayerNumber"), Layers);
  writePositive(w, "BoardThickness", Thick);
  if (IPC2221 > 0) WriteJsonProp(w, QStringLiteral("IPC-2221-Type"), IPC2221);
  writeText(w, "IPC-600-Class", IPC600);
  writeText(w, "Standard", Stds);
  writeFlag(w, "UL_Logo", ULLogo);
  writeFlag(w, "Fabricator_Logo", FabLogo);
  writeFlag(w, "Fabricator_Datecode", FabDate);
  if (!Vias.isEmpty()) {
    w.Name(QStringLiteral("ViaProtection"));
    w.StartArray();
    for (const QString& v : Vias) w.String(v);
    w.EndArray();
  }
  writePositive(w, "HolePlatingThickness", Plating);
  writeFlag(w, "ImpedanceControlled", ImpCtl);
  writeFlag(w, "HalogenFree", HalFree);
  writeFlag(w, "Press-fit", PressFit);
  writeFlag(w, "HeatSinkPaste", HeatSinkPaste);
  writeFlag(w, "EdgePlating", EdgePlating);
  writeFlag(w, "Castellated", HalfMoon);
  writeFlag(w, "EdgeConnector", EdgeConn);
  writeFlag(w, "EdgeConnectorBevelled", EdgeBevel);
  if (std::isfinite(HardGold) && std::fabs(HardGold) > 1e-12)
    WriteJsonProp(w, QStringLiteral("HardGoldArea"), HardGold);
  writeFlag(w, "RoHS", RoHS);
  writeText(w, "Finish", Finish);
  writeText(w, "Foil", Foil);
  if (!Matls.isEmpty()) {
    w.Name(QStringLiteral("Substrates"));
    w.StartArray();
    for (const QString& m : Matls) w.String(m);
    w.EndArray();
  }
  writePositive(w, "Material_Tg", Tg);
  writeFlag(w, "ITAR", ITAR);
  WriteJsonProp(w, QStringLiteral("ElectricalTest"), ElTest);
  writeText(w, "Notes", Cmt);
  w.EndObject();
}

void TGbrJobMatl::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  writeText(w, "Type", Style);
  writePositive(w, "Thickness", Thick);
  // A finish without a colour cannot be written: the colour comes first in the one text.
  if (!Color.isEmpty())
    WriteJsonProp(w, QStringLiteral("Color"), Finish.isEmpty() ? Color : Color + ',' + Finish);
  writePositive(w, "DielectricConstant", Er);
  writePositive(w, "LossTangent", Loss);
  writePositive(w, "Conductivity", Cond);
  writePositive(w, "Tg", Tg);
  writeText(w, "Material", Matl);
  writeText(w, "Name", Name);
  if (!Substacks.empty()) {
    w.Name(QStringLiteral("Substacks"));
    w.StartArray();
    for (int32_t s : Substacks) w.Integer(s);
    w.EndArray();
  }
  writeText(w, "Note", Cmt);
  w.EndObject();
}

void TGbrJobRules::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  writeText(w, "Layers", Layers);
  writePositive(w, "PadToPad", PadToPad);
  writePositive(w, "PadToTrack", PadToTrack);
  writePositive(w, "PadToRegion", PadToReg);
  writePositive(w, "TrackToTrack", TrackToTrack);
  writePositive(w, "TrackToRegion", TrackToReg);
  writePositive(w, "RegionToRegion", RegToReg);
  writePositive(w, "MinLineWidth", MinLine);
  writePositive(w, "MinRing", MinRing);
  writePositive(w, "MinClearanceToProfile", MinCuToEdge);
  writeText(w, "Notes", Cmt);
  w.EndObject();
}

void TGbrJobFile::Write(JsonWriter& w) const {
  if (IsEmpty()) return;
  w.StartObject();
  writeText(w, "Path", Path);
  writeText(w, "FileFunction", FileFunc);
  writeText(w, "FilePolarity", Polarity);
  if (!FileFormat.isEmpty())
    WriteJsonProp(w, QStringLiteral("FileFormat"), FileFormat);
  else if (!Path.isEmpty())
    WriteJsonProp(w, QStringLiteral("FileFormat"), formatOfPath(Path));
  w.EndObject();
}

QString TGbrJob::WriteJSON() const {
  JsonWriter w;
  w.StartObject();
  Hdr.Write(w);
  Specs.Write(w);
  const auto writeList = [&w](const char* name, const auto& list) {
    if (list.empty()) return;
    w.Name(QLatin1String(name));
    w.StartArray();
    for (const auto& entry : list) entry.Write(w);
    w.EndArray();
  };
  writeList("MaterialStackup", Matls);
  writeList("DesignRules", Rules);
  writeList("FilesAttributes", Files);
  w.EndObject();
  return w.ToString();
}

std::unique_ptr<QBuffer> TGbrJob::ToStream() const {
  auto stream = std::make_unique<QBuffer>();
  stream->setData(WriteJSON().toUtf8() + "\r\n");
  stream->open(QIODevice::ReadWrite);
  return stream;
}
