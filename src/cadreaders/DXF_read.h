#pragma once

// Reads a DXF drawing in its text form (pairs of a group-code line and a value line) into the
// entity model: one layer per DXF layer with the entities of the ENTITIES section, and the block
// definitions of the BLOCKS section. Warnings, errors and a summary go into the caller's report.

#include "cadreaders/DXF_structs.h"
#include "cadreaders/DXF_Utils.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

struct DXF_read_exception : Exception {
  // With a line index (from 0) the message names it.
  DXF_read_exception(const QString& err_msg, qsizetype line);
};

// Line indexes of the sections and tables, -1 for those missing.
struct TDxfBookmarks {
  int Header = -1, Classes = -1, Tables = -1, Blocks = -1, Entities = -1, Objects = -1, Thumb = -1;
  int Appid = -1, BlockRec = -1, DimStyle = -1, Layer = -1, LType = -1, Style = -1, UCS = -1, View = -1,
      VPort = -1;

  void Populate(const class DxfLines& sl);
  int BookmarkOf(const QString& s) const;
};

// The file's lines, kept as offsets into one buffer: a drawing of millions of lines would need a
// string object per line otherwise.
class DxfLines {
public:
  explicit DxfLines(QByteArray bytes);
  qsizetype Count() const { return qsizetype(fStarts.size()); }
  QByteArrayView raw(qsizetype i) const;
  QString line(qsizetype i) const;  // decoded, untrimmed
  // The line as a whole number after trimming, or -2 when it is none.
  int code(qsizetype i) const;
  bool startsWith(const char* text) const { return fBytes.startsWith(text); }

private:
  QByteArray fBytes;
  std::vector<qsizetype> fStarts;
  std::vector<int> fLengths;
  bool fUtf8 = false;
};

struct TDxfRawReader {
  TDxfPoint3D p1, p2, p3, p4;
  double rad_hgt = 0;
  double angle1 = 0, angle2 = 0;
  double fv1 = 0, fv2 = 0, fv3 = 0;
  double thickness = 0;
  int colour = 0;
  int linewt = 0;
  int flag_70 = 0, flag_71 = 0, flag_72 = 0, flag_73 = 0, flag_74 = 0;
  int attflag = 0;
  QString namestr, tagstr, promptstr, layer;
  double elev = 0;
  TDxfPoint3D OCS_Z{0, 0, 1};
  int BoundryCnt = 0;
  int VertexCnt = 0;
  bool Valid = false;

  void Clear() {
    *this = {};
    OCS_Z = {};
  }
  TDxfVertex Vertex(int idx) const;
};

class TDxfReader {
public:
  explicit TDxfReader(QIODevice& aStream);
  explicit TDxfReader(const QString& aName);
  ~TDxfReader();

  void set_skipped_list(QStringList* s) { skipped = s; }
  bool read_file();
  TDxfLayers release_control_of_layers() { return std::move(Layers); }
  std::unique_ptr<TDxfEntityList> release_control_of_blocks() { return std::move(fBlockList); }
  TDxfPoint3D get_min_extent() const { return min_extents; }
  TDxfPoint3D get_max_extent() const { return max_extents; }
  void summarize();

  int Units() const { return fUnitsI == 1 ? 1 : 4; }
  double LineWt() const;  // millimetres

  static constexpr int kMaxVertices = 8192;

private:
  int read_code();
  void push_back(int code, const QString& line);
  int peek_code() const;
  double read_double() const;
  int read_integer() const;
  bool read_pair(int& code, QString& line);
  bool goto_section(const QString& name);
  bool read_header();
  bool read_tables();
  bool read_layer_table();
  bool read_blocks();
  bool read_block();
  bool read_entities();
  bool read_raw(int terminator, TDxfRawReader& raw);
  int read_raw_entity(int terminator, TDxfRawReader& raw);
  // True at the terminator; otherwise entity may hold what was read (null for a skipped name).
  bool read_entity(const QString& name, const QString& terminator, std::unique_ptr<TDxfEntity>& entity,
                   int& layer);
  std::unique_ptr<TDxfEntity> read_lwpolyline(int& layer);
  std::unique_ptr<TDxfEntity> read_polyline(int& layer);
  std::unique_ptr<TDxfEntity> read_insert(int& layer);
  std::unique_ptr<TDxfEntity> read_hatch(int& layer);
  TDxfBoundary read_boundary();
  TDxfEdge read_edge();
  void add_skipped(const QString& name);
  [[noreturn]] void fail(const QString& message) const;
  bool binaryDrawing() const;

  bool backflag = false;
  TDxfLayers Layers;
  std::unique_ptr<TDxfEntityList> fBlockList;
  TDxfBookmarks fBookmarks;
  int fCode = 0;
  qsizetype fCurrPos = 0;
  QString fLine;
  std::unique_ptr<DxfLines> fContent;
  int fUnitsA = 0;
  int fUnitsI = 0;
  double fWidthPL = 0;
  double fWidthT = 0;
  QStringList* skipped = nullptr;  // the report, not owned
  TDxfPoint3D min_extents, max_extents;
  bool fAngleUsed = false;  // an angle was read (ARC, INSERT, hatch edges)
  QHash<QString, qsizetype> fSkippedAt;
};
