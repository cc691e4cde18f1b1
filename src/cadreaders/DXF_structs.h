/*
 * Declares a polymorphic tree of drawing entities and the containers that own them. Extents,
 * vertex counts and nearest-vertex searches are virtual on the entity, and lists, layers and the
 * image offer matching queries over what they hold. Ownership runs downwards through unique_ptr;
 * raw pointers that lead up or sideways, such as a list's layer or an insert's block, are borrowed
 * and must not outlive their targets. Block definitions are entities too, kept in one list on the
 * image, and inserts reach them by name.
 */
#pragma once

// A DXF drawing in memory, as the reader produced it: an image owns layers, a layer owns one entity
// list per entity class met on it, a list owns its entities. The image also owns the block
// definitions. Coordinates are in drawing units, object coordinates as written.

#include "cadreaders/DXF_Utils.h"
#include "platform/Exception.h"

#include <cstdint>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TDxfEntityList;
// Needed ahead of its definition for the back pointer in TDxfEntityList.
class TDxfLayer;

// Adds nothing to Exception but a type of its own, so a handler can catch drawing errors apart
// from others.
struct EDxfException : Exception {
  using Exception::Exception;
};

// Lists are named after className(), so a new subclass has to override it; otherwise its entities
// would carry the parent's name and count as the parent's class.
class TDxfEntity {
public:
  TDxfEntity() = default;
  // Must stay virtual: TDxfEntities destroys derived objects through pointers to this base.
  virtual ~TDxfEntity() = default;
  // With copying deleted, an entity is handed on by moving its unique_ptr, and a copy through a
  // base reference, which would slice off derived fields, does not compile.
  TDxfEntity(const TDxfEntity&) = delete;
  TDxfEntity& operator=(const TDxfEntity&) = delete;

  // The class name the entity lists are named after ("TDxfEntityLine").
  virtual QString className() const = 0;

  // TDxfEntityInsert has its own version. Called from a base-class constructor, the base version
  // runs even for an insert, because the derived part does not exist yet.
  virtual void init_OCS_WCS_matrix(const TDxfPoint3D& OCSaxis);
  virtual void setcolour_index(int col);
  virtual void setcolour(TDxfColour col);
  virtual void translate(const TDxfPoint3D& T) = 0;
  virtual void quantize_coords(double epsilon, int mask) = 0;
  // The defaults describe a single point: 1 point, 0 lines, 0 polylines. A hatch overrides none of
  // the four counts, so it adds 1 point however many edges its paths hold.
  virtual int count_points() const { return 1; }
  virtual int count_lines() const { return 0; }
  virtual int count_polys_open() const { return 0; }
  virtual int count_polys_closed() const { return 0; }
  virtual QString proper_name() const = 0;
  virtual void write_DXF_Point(QString& f, int code, const TDxfPoint3D& p) const;
  virtual void write_to_DXF(QString& f, const QString& layer) const;
  virtual QString details() const = 0;
  // The maximum comes first, here and in the list, layer and image versions. Both arguments have
  // one type, so swapping them still compiles. A block leaves both untouched, so the caller must
  // give them values beforehand.
  virtual void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const = 0;
  virtual double closest_vertex_square_distance_2D(const TDxfPoint3D& p) const = 0;
  virtual TDxfPoint3D closest_vertex(const TDxfPoint3D& p) const = 0;
  virtual bool IsPointInsideObject2D(const TDxfPoint3D&) const { return false; }
  // False means that nothing was moved. In the overrides the first argument is the point to look
  // for and the second its new place.
  virtual bool Move_point(const TDxfPoint3D&, const TDxfPoint3D&) { return false; }

  TDxfColour colour = 0;
  int colinx = 0;
  // The unit differs from TDxfImage::LineWt, which is in millimetres: 0.1 there equals 10 here.
  // Test for the negative codes before scaling, or -1 would turn into a width of -0.01 mm.
  int LineWt = 0;  // hundredths of a millimetre; -1 by layer, -2 by block, -3 default
  // With the default extrusion, object and world coordinates coincide. Code that transforms points
  // has to test for the empty matrix before multiplying.
  TDxfMatrix OCS_WCS;  // empty for the default extrusion
  TDxfPoint3D OCS_axis;

protected:
  // DXF text is a run of pairs, a group code on one line and its value on the next, so code and
  // value have to be written together.
  static void pair(QString& f, int code, const QString& value);
  QString axisText() const;
};

using TDxfEntities = std::vector<std::unique_ptr<TDxfEntity>>;

// Serves in three places: as a layer's list for one entity class, as the contents of a block, and
// as the image's table of block definitions.
class TDxfEntityList {
public:
  explicit TDxfEntityList(const QString& l_name) : list_name(l_name) {}

  const QString& name() const { return list_name; }
  QString DisplayName() const;
  // The argument is taken by value, so the caller's pointer is empty after the call whatever the
  // result. Take a raw pointer first if the entity is needed later.
  bool add_entity_to_list(std::unique_ptr<TDxfEntity> entity);
  // The entity is identified by its address. Erasing an entry from the owning vector destroys the
  // entity, so treat ent as dangling after a removal.
  bool remove_entity(TDxfEntity* ent);
  int num_entities() const { return int(entities.size()); }
  int count_points() const;
  int count_lines() const;
  int count_polys_open() const;
  int count_polys_closed() const;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const;
  void setcolour(TDxfColour col);
  // There are two results: the distance is returned, and cl receives the entity it belongs to.
  // That pointer is borrowed from the list.
  double closest_vertex_square_distance_2D(const TDxfPoint3D& p, TDxfEntity*& cl) const;
  TDxfEntity* find_bounding_object(const TDxfPoint3D& p) const;

  QString list_name;
  // Starts as null, so code that is handed an arbitrary list has to test it before use.
  TDxfLayer* parent_layer = nullptr;  // not owned
  TDxfEntities entities;
};

// Being an entity lets a definition live in an ordinary TDxfEntityList. The empty geometry methods
// do not reach into entlist: moving or measuring the contents has to go through that list.
class TDxfEntityBlock final : public TDxfEntity {
public:
  TDxfEntityBlock(const QString& bname, const TDxfPoint3D& refpoint);
  QString className() const override { return QStringLiteral("TDxfEntityBlock"); }
  void translate(const TDxfPoint3D&) override {}
  void quantize_coords(double, int) override {}
  QString proper_name() const override { return QStringLiteral("BLOCK"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D&, TDxfPoint3D&) const override {}
  // Read as a squared distance, 1e9 is about 31,623 units, so a search for the smallest value
  // prefers a vertex nearer than that to a block.
  double closest_vertex_square_distance_2D(const TDxfPoint3D&) const override { return 1e9; }
  TDxfPoint3D closest_vertex(const TDxfPoint3D&) const override { return {1e9, 1e9, 1e9}; }

  QString name;
  // In DXF this is the point of the block that lands on the insertion point. With base (10,0) and
  // an unscaled, unrotated insert at (50,0), content at (12,0) appears at (52,0).
  TDxfPoint3D basepoint;
  TDxfEntityList entlist;
};

// Also the base for entities anchored at one point. Text, inserts, lines and circles inherit p1,
// along with those point operations they do not override.
class TDxfEntityPoint : public TDxfEntity {
public:
  TDxfEntityPoint(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, int col);
  QString className() const override { return QStringLiteral("TDxfEntityPoint"); }
  void translate(const TDxfPoint3D& T) override;
  void quantize_coords(double epsilon, int mask) override;
  QString proper_name() const override { return QStringLiteral("POINT"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  double closest_vertex_square_distance_2D(const TDxfPoint3D& p) const override;
  TDxfPoint3D closest_vertex(const TDxfPoint3D& p) const override;
  bool Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) override;

  TDxfPoint3D p1;
};

class TDxfEntityText : public TDxfEntityPoint {
public:
  TDxfEntityText(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                 const QString& ss, double height, int col, int ha);
  QString className() const override { return QStringLiteral("TDxfEntityText"); }
  QString proper_name() const override { return QStringLiteral("TEXT"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;

  double h = 0;
  QString textstr;
  TDxfPoint3D align_pt;
  // In DXF, 0 is left-aligned text, placed by its first point alone; other values bring the
  // alignment point into play.
  int hor_align = 0;
};

class TDxfEntityAttrib : public TDxfEntityText {
public:
  // The two flags and the height are neighbours that convert into each other silently, so a wrong
  // order still compiles.
  TDxfEntityAttrib(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                   const QString& ss, const QString& tag, int flag70, int flag72, double height, int col);
  QString className() const override { return QStringLiteral("TDxfEntityAttrib"); }
  QString proper_name() const override { return QStringLiteral("ATTRIB"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;

  QString tagstr;
  // DXF marks a hidden attribute with bit 1 of group 70, the opposite sense of this flag: a 70
  // value of 1 corresponds to false here.
  bool visible = true;
};

// In DXF a definition belongs to a block and describes an attribute, while an ATTRIB carries the
// value for one insert.
class TDxfEntityAttribDef final : public TDxfEntityAttrib {
public:
  TDxfEntityAttribDef(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& ap,
                      const QString& ss, const QString& tag, const QString& prompt, int flag70,
                      int flag72, double height, int col);
  QString className() const override { return QStringLiteral("TDxfEntityAttribDef"); }
  QString proper_name() const override { return QStringLiteral("ATTDEF"); }
  void write_to_DXF(QString& f, const QString& layer) const override;

  QString promptstr;
};

using TDxfAttribArray = std::vector<std::unique_ptr<TDxfEntityAttrib>>;

class TDxfEntityInsert final : public TDxfEntityPoint {
public:
  // Ownership of the attributes passes to the insert, whereas the block list is only borrowed.
  TDxfEntityInsert(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p, const TDxfPoint3D& s_f, double rot,
                   int col, TDxfAttribArray atts, const QString& block, TDxfEntityList* blocks);
  QString className() const override { return QStringLiteral("TDxfEntityInsert"); }
  QString proper_name() const override { return QStringLiteral("INSERT"); }
  void init_OCS_WCS_matrix(const TDxfPoint3D& OCSaxis) override;
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  // The block definition, found on first use; null without a block list. A name the list lacks
  // raises "Block reference <name> not found".
  TDxfEntityBlock* block();

  // Null until the name has been looked up, so go through block() instead of reading this field.
  // It dangles once the definition is removed from its list.
  TDxfEntityBlock* fBlock = nullptr;       // owned by the block list
  TDxfEntityList* fBlocklist = nullptr;    // owned by the image
  // Stored apart from the vector, so code that adds or removes attributes has to keep the two in
  // step.
  int num_attribs = 0;
  TDxfAttribArray attribs;
  QString blockname;
  TDxfPoint3D scale;
  // DXF files give this angle in degrees: 90 in the file is about 1.5708 here.
  double rotation = 0;  // radians
};

// The constructor takes no extrusion axis because DXF gives line ends in world coordinates. The
// geometry methods are overridden to bring in p2, which the point versions do not know.
class TDxfEntityLine final : public TDxfEntityPoint {
public:
  TDxfEntityLine(const TDxfPoint3D& p_1, const TDxfPoint3D& p_2, int col);
  QString className() const override { return QStringLiteral("TDxfEntityLine"); }
  QString proper_name() const override { return QStringLiteral("LINE"); }
  void translate(const TDxfPoint3D& T) override;
  void quantize_coords(double epsilon, int mask) override;
  int count_points() const override { return 2; }
  int count_lines() const override { return 1; }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  double closest_vertex_square_distance_2D(const TDxfPoint3D& p) const override;
  TDxfPoint3D closest_vertex(const TDxfPoint3D& p) const override;
  bool Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) override;

  TDxfPoint3D p2;
};

// Vertex searches and Move_point come from the point class, so the centre is the circle's one
// vertex. Extents and the inside test are overridden because they depend on the radius.
class TDxfEntityCircle : public TDxfEntityPoint {
public:
  TDxfEntityCircle(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p_1, double radius_, int col);
  // The mean of the polyline's counted vertices and their mean distance from it; null for a
  // polyline without counted vertices.
  static std::unique_ptr<TDxfEntityCircle> create_from_polyline(const class TDxfEntityPolyline& ent1);
  QString className() const override { return QStringLiteral("TDxfEntityCircle"); }
  QString proper_name() const override { return QStringLiteral("CIRCLE"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  bool IsPointInsideObject2D(const TDxfPoint3D& p) const override;

  double radius = 0;
};

class TDxfEntityArc final : public TDxfEntityCircle {
public:
  TDxfEntityArc(const TDxfPoint3D& OCSaxis, const TDxfPoint3D& p_1, double radius_, double sa, double ea,
                int col);
  QString className() const override { return QStringLiteral("TDxfEntityArc"); }
  QString proper_name() const override { return QStringLiteral("ARC"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  // An arc encloses no area; without this override it would inherit the full circle's test.
  bool IsPointInsideObject2D(const TDxfPoint3D&) const override { return false; }

  // When angle2 is smaller than angle1 the arc crosses the zero direction, and its sweep needs a
  // full turn added: from 4.712 to 1.571 is -3.141 + 6.283, about 3.142, a half circle.
  double angle1 = 0;  // radians, counter-clockwise from start to end
  double angle2 = 0;
};

class TDxfEntityPolyline : public TDxfEntity {
public:
  TDxfEntityPolyline(const TDxfPoint3D& OCSaxis, int numpoints, TDxfVertexList points, int col, bool closed_);
  QString className() const override { return QStringLiteral("TDxfEntityPolyline"); }
  QString proper_name() const override { return QStringLiteral("POLYLINE"); }
  void translate(const TDxfPoint3D& T) override;
  void quantize_coords(double epsilon, int mask) override;
  int count_points() const override { return numvertices; }
  int count_lines() const override { return numvertices; }
  // Exactly one of the open and closed counts is 1, so adding both over a list counts each
  // polyline once.
  int count_polys_open() const override { return closed ? 0 : 1; }
  int count_polys_closed() const override { return closed ? 1 : 0; }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  double closest_vertex_square_distance_2D(const TDxfPoint3D& p) const override;
  TDxfPoint3D closest_vertex(const TDxfPoint3D& p) const override;
  bool IsPointInsideObject2D(const TDxfPoint3D& p) const override;
  bool Move_point(const TDxfPoint3D& p, const TDxfPoint3D& newpoint) override;

  // Values 0 to 15; an index outside is ignored.
  void set_attrib(int i, double v);
  double get_attrib(int i) const;
  // The copy goes from this polyline into p, as the const shows.
  void copy_attribs(TDxfEntityPolyline& p) const;
  TDxfPoint3D triangle_centre() const;

  bool closed = false;
  int numvertices = 0;  // may be one less than the list: a repeated first vertex is not counted
  TDxfVertexList vertexlist;
  int numattrs = 0;
  std::array<double, 16> attribs{};

protected:
  // The bound for loops over vertices. A square stored as five points with the first repeated has
  // numvertices 4, giving 4, so the repeat is skipped. With numvertices 10 but three points stored
  // it gives 3, which keeps indexes inside the list.
  int counted() const { return std::min<int>(numvertices, int(vertexlist.size())); }
  QString vertexDetails() const;
};

struct TDxfEdge {
  int style = -1;  // 1 line, 2 circular arc, -1 none
  TDxfPoint3D start, stop, ctr;
  bool ccw = false;
  // Assigning a fresh object restores the initial values above, so style goes back to -1, not 0,
  // and fields added later are covered too.
  void Clear() { *this = {}; }
};

struct TDxfBoundary {
  int style = 0;  // the flags of group code 92
  // DXF also marks a polyline path by bit 2 of group 92, so this has to agree with style: a value
  // of 3 contains that bit, 1 does not.
  bool polyline = false;
  int edgecount = 0;
  std::vector<TDxfEdge> edges;
  void Clear() { *this = {}; }
};
using TDxfBoundaries = std::vector<TDxfBoundary>;

// IsPointInsideObject2D is not overridden, so a hatch answers false for every point, even one
// within its boundaries.
class TDxfEntityHatch final : public TDxfEntity {
public:
  TDxfEntityHatch(const TDxfPoint3D& OCSaxis, TDxfBoundaries bounds, int col);
  QString className() const override { return QStringLiteral("TDxfEntityHatch"); }
  QString proper_name() const override { return QStringLiteral("HATCH"); }
  void translate(const TDxfPoint3D& T) override;
  void quantize_coords(double epsilon, int mask) override;
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const override;
  double closest_vertex_square_distance_2D(const TDxfPoint3D& p) const override;
  TDxfPoint3D closest_vertex(const TDxfPoint3D& p) const override;

  TDxfBoundaries paths;

private:
  // Returns a new vector, so changing the result does not alter the hatch; code that moves points
  // has to work on paths itself.
  std::vector<TDxfPoint3D> points() const;
};

class TDxfEntityFace : public TDxfEntityPolyline {
public:
  TDxfEntityFace(int numpoints, TDxfVertexList points, int col, bool closed_);
  QString className() const override { return QStringLiteral("TDxfEntityFace"); }
  QString proper_name() const override { return QStringLiteral("3DFACE"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
};

// A solid has an extrusion axis, but the face constructor accepts none, so the axis has to be set
// up separately from the base construction.
class TDxfEntitySolid final : public TDxfEntityFace {
public:
  TDxfEntitySolid(const TDxfPoint3D& OCSaxis, int numpoints, TDxfVertexList points, int col, double t);
  QString className() const override { return QStringLiteral("TDxfEntitySolid"); }
  QString proper_name() const override { return QStringLiteral("SOLID"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;

  double thickness = 0;
};

// Keeps the inherited "POLYLINE" as proper name, since DXF stores a polygon mesh as a flagged
// POLYLINE; its own className() still keeps it apart from plain polylines.
class TDxfEntityMesh final : public TDxfEntityPolyline {
public:
  TDxfEntityMesh(int numpoints, int Mc, int Nc, TDxfVertexList points, int closebits, int col);
  QString className() const override { return QStringLiteral("TDxfEntityMesh"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;

  // DXF writes M * N mesh vertices with the N index running fastest. In a 4 by 3 mesh, 12
  // vertices, the one at m = 2, n = 1 is number 2 * 3 + 1 = 7, counted from 0.
  int M = 0;
  int N = 0;
  bool closeM = false;
  bool closeN = false;
};

struct TDxfPolyFace {
  // DXF numbers these vertices from 1, so 3 in the file means index 2 here. A triangle is {0, 1,
  // 2, -1}; test for -1 before indexing.
  std::array<int, 4> nf{-1, -1, -1, -1};  // vertex indexes from 0, -1 for a corner not given
};
using TDxfFaceArray = std::vector<TDxfPolyFace>;

// Faces share the inherited vertex list by index, so inserting or removing a vertex shifts the
// meaning of the face entries after it.
class TDxfEntityFaceMesh final : public TDxfEntityPolyline {
public:
  TDxfEntityFaceMesh(int numpoints, int nfaces, TDxfVertexList points, TDxfFaceArray faces, int col);
  QString className() const override { return QStringLiteral("TDxfEntityFaceMesh"); }
  void write_to_DXF(QString& f, const QString& layer) const override;
  QString details() const override;

  int numfaces = 0;
  TDxfFaceArray facelist;
};

class TDxfLayer {
public:
  explicit TDxfLayer(const QString& l_name) : layer_name(l_name) {}

  const QString& name() const { return layer_name; }
  int Colour() const { return layer_colinx; }
  int LineWt() const { return line_weight; }
  bool add_entity_to_layer(std::unique_ptr<TDxfEntity> entity);
  void add_EntityList(std::unique_ptr<TDxfEntityList> elist);
  TDxfEntityList* create_or_find_list_type(const QString& aname);
  // The trailing underscore is needed because delete is a C++ keyword.
  void delete_(const QString& aname);
  int num_lists() const { return int(entity_names.size()); }
  void max_min_extents(TDxfPoint3D& emax, TDxfPoint3D& emin) const;

  QString layer_name;
  int layer_colinx = 0;
  int line_weight = 0;
  // num_lists() counts these names, not the lists. Names and lists must be added and removed
  // together, or a loop over EntityLists bounded by num_lists() could run past the end.
  QStringList entity_names;
  // Holding pointers keeps each list at a fixed address when the vector grows, so borrowed list
  // pointers stay valid.
  std::vector<std::unique_ptr<TDxfEntityList>> EntityLists;
};

using TDxfLayers = std::vector<std::unique_ptr<TDxfLayer>>;

class TDxfImage {
public:
  explicit TDxfImage(const QString& aname);
  ~TDxfImage();
  // Reads a drawing; skipped receives the reader's report (may be null).
  static std::unique_ptr<TDxfImage> create_from_stream(class QIODevice& s, QStringList* skipped,
                                                       const QString& aname);
  static std::unique_ptr<TDxfImage> create_from_file(const QString& aname, QStringList* skipped);

  const QString& name() const { return DXF_name; }
  int num_layers() const { return int(layer_lists.size()); }
  // With DUPs_OK true this acts as find-or-create, which is how create_or_find_layer() uses it.
  TDxfLayer* new_layer(const QString& aname, bool DUPs_OK);
  bool add_layer(std::unique_ptr<TDxfLayer> layer);
  TDxfLayer* layer(const QString& aname) const;
  bool add_entity_to_layer(std::unique_ptr<TDxfEntity> entity, const QString& aname);
  TDxfLayer* create_or_find_layer(const QString& aname) { return new_layer(aname, true); }
  // The source is not const, and its entities cannot be copied, only moved out. Do not count on
  // its contents after the merge.
  bool merge_files(TDxfImage& DXF_);
  void remove_empty_layers_and_lists();
  void copy_to_strings(QStringList& ts) const;
  // Returns the stored corner as it stands. max_min_extents() is const and writes to its
  // arguments, so after an edit the caller has to store a new result in emax and emin.
  TDxfPoint3D get_min_extent() const { return emin; }
  TDxfPoint3D get_max_extent() const { return emax; }
  void max_min_extents(TDxfPoint3D& emax_, TDxfPoint3D& emin_) const;

  QString DXF_name;
  TDxfLayers layer_lists;
  // Inserts borrow this list and its blocks, so replacing it leaves their pointers dangling.
  // Declared after layer_lists, it is destroyed first as a member, so entity destructors must not
  // follow those pointers.
  std::unique_ptr<TDxfEntityList> fBlocks;
  TDxfPoint3D emax, emin;
  // A conversion has to take this into account: a length of 2 is 50.8 mm when units is 1, and 2 mm
  // when it is 4.
  int units = 4;        // 1 inches, 4 millimetres
  double LineWt = 0.1;  // default line width, millimetres
};
