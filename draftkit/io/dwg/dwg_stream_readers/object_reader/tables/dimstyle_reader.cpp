// DIMSTYLE: the dimension variables in one of two file orders (AC1012/AC1014, and AC1015 on),
// written once as tables of steps; later releases insert variables at fixed places, marked by
// the first family that stores them.
#include <span>
#include <variant>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"

namespace draftkit::dwg::object_reader::tables {

namespace {

using D = DwgDimStyleData;

// run picks the read call from the member's type. Op matters only for int16_t fields, where RC
// reads one raw byte and any other op reads a bit short.
enum class Op : std::uint8_t { B, BS, RC, BD, T, CMC };

struct Step {
  Op op;
  // A pointer to one DwgDimStyleData member. The alternative it holds decides whether a bit,
  // short, double, text or colour is read.
  std::variant<bool D::*, std::int16_t D::*, double D::*, std::string D::*, Color D::*> field;
  DwgVersion from = DwgVersion::AC9;  // the first family that stores the variable
};

// Families used as `from` markers in kR2000Steps.
constexpr DwgVersion k2007 = DwgVersion::AC21;
constexpr DwgVersion k2010 = DwgVersion::AC24;

// clang-format off
const Step kR14Steps[] = {
    {Op::B, &D::dimtol}, {Op::B, &D::dimlim}, {Op::B, &D::dimtih}, {Op::B, &D::dimtoh},
    {Op::B, &D::dimse1}, {Op::B, &D::dimse2}, {Op::B, &D::dimalt}, {Op::B, &D::dimtofl},
    {Op::B, &D::dimsah}, {Op::B, &D::dimtix}, {Op::B, &D::dimsoxd},
    {Op::RC, &D::dimaltd}, {Op::RC, &D::dimzin},
    {Op::B, &D::dimsd1}, {Op::B, &D::dimsd2},
    {Op::RC, &D::dimtolj}, {Op::RC, &D::dimjust}, {Op::RC, &D::dimfit},
    {Op::B, &D::dimupt},
    {Op::RC, &D::dimtzin}, {Op::RC, &D::dimaltz}, {Op::RC, &D::dimalttz}, {Op::RC, &D::dimtad},
    {Op::BS, &D::dimunit}, {Op::BS, &D::dimaunit}, {Op::BS, &D::dimdec}, {Op::BS, &D::dimtdec},
    {Op::BS, &D::dimaltu}, {Op::BS, &D::dimalttd},
    {Op::BD, &D::dimscale}, {Op::BD, &D::dimasz}, {Op::BD, &D::dimexo}, {Op::BD, &D::dimdli},
    {Op::BD, &D::dimexe}, {Op::BD, &D::dimrnd}, {Op::BD, &D::dimdle}, {Op::BD, &D::dimtp},
    {Op::BD, &D::dimtm}, {Op::BD, &D::dimtxt}, {Op::BD, &D::dimcen}, {Op::BD, &D::dimtsz},
    {Op::BD, &D::dimaltf}, {Op::BD, &D::dimlfac}, {Op::BD, &D::dimtvp}, {Op::BD, &D::dimtfac},
    {Op::BD, &D::dimgap},
    {Op::T, &D::dimpost}, {Op::T, &D::dimapost}, {Op::T, &D::dimblk_name},
    {Op::T, &D::dimblk1_name}, {Op::T, &D::dimblk2_name},
    {Op::CMC, &D::dimclrd}, {Op::CMC, &D::dimclre}, {Op::CMC, &D::dimclrt},
};

// The order must match the AC1015 file order exactly. Steps marked k2007 or k2010 are skipped in
// place on older families: on AC1015 the four steps after dimtm are skipped, so dimtol is read
// right after dimtm. Several variables that are RC in kR14Steps are BS here, such as dimtad and
// dimzin.
const Step kR2000Steps[] = {
    {Op::T, &D::dimpost}, {Op::T, &D::dimapost},
    {Op::BD, &D::dimscale}, {Op::BD, &D::dimasz}, {Op::BD, &D::dimexo}, {Op::BD, &D::dimdli},
    {Op::BD, &D::dimexe}, {Op::BD, &D::dimrnd}, {Op::BD, &D::dimdle}, {Op::BD, &D::dimtp},
    {Op::BD, &D::dimtm},
    {Op::BD, &D::dimfxl, k2007}, {Op::BD, &D::dimjogang, k2007}, {Op::BS, &D::dimtfill, k2007},
    {Op::CMC, &D::dimtfillclr, k2007},
    {Op::B, &D::dimtol}, {Op::B, &D::dimlim}, {Op::B, &D::dimtih}, {Op::B, &D::dimtoh},
    {Op::B, &D::dimse1}, {Op::B, &D::dimse2},
    {Op::BS, &D::dimtad}, {Op::BS, &D::dimzin}, {Op::BS, &D::dimazin},
    {Op::BS, &D::dimarcsym, k2007},
    {Op::BD, &D::dimtxt}, {Op::BD, &D::dimcen}, {Op::BD, &D::dimtsz}, {Op::BD, &D::dimaltf},
    {Op::BD, &D::dimlfac}, {Op::BD, &D::dimtvp}, {Op::BD, &D::dimtfac}, {Op::BD, &D::dimgap},
    {Op::BD, &D::dimaltrnd},
    {Op::B, &D::dimalt}, {Op::BS, &D::dimaltd}, {Op::B, &D::dimtofl}, {Op::B, &D::dimsah},
    {Op::B, &D::dimtix}, {Op::B, &D::dimsoxd},
    {Op::CMC, &D::dimclrd}, {Op::CMC, &D::dimclre}, {Op::CMC, &D::dimclrt},
    {Op::BS, &D::dimadec}, {Op::BS, &D::dimdec}, {Op::BS, &D::dimtdec}, {Op::BS, &D::dimaltu},
    {Op::BS, &D::dimalttd}, {Op::BS, &D::dimaunit}, {Op::BS, &D::dimfrac},
    {Op::BS, &D::dimlunit}, {Op::BS, &D::dimdsep}, {Op::BS, &D::dimtmove}, {Op::BS, &D::dimjust},
    {Op::B, &D::dimsd1}, {Op::B, &D::dimsd2},
    {Op::BS, &D::dimtolj}, {Op::BS, &D::dimtzin}, {Op::BS, &D::dimaltz}, {Op::BS, &D::dimalttz},
    {Op::B, &D::dimupt},
    {Op::BS, &D::dimatfit},
    {Op::B, &D::dimfxlon, k2007},
    {Op::B, &D::dimtxtdirection, k2010}, {Op::BD, &D::dimaltmzf, k2010},
    {Op::T, &D::dimaltmzs, k2010}, {Op::BD, &D::dimmzf, k2010}, {Op::T, &D::dimmzs, k2010},
    {Op::BS, &D::dimlwd}, {Op::BS, &D::dimlwe},
};
// clang-format on

void run(std::span<const Step> steps, DwgMergedReader& r, DwgVersion family, D& d) {
  // Steps are read strictly in table order. A skipped step leaves its field at the DwgDimStyleData
  // default.
  for (const Step& s : steps) {
    if (family < s.from) continue;
    std::visit(
        [&](auto member) {
          // field is a reference into d, so the assignment writes straight into the result.
          auto& field = d.*member;
          using F = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<F, bool>) {
            field = r.read_bit();
          } else if constexpr (std::is_same_v<F, std::int16_t>) {
            // An RC byte from 0 to 255 widens to a non-negative int16_t. A BS keeps its sign, so
            // 0xFFFE reads as -2.
            field = s.op == Op::RC ? static_cast<std::int16_t>(r.read_byte()) : r.read_bit_short();
          } else if constexpr (std::is_same_v<F, double>) {
            field = r.read_bit_double();
          } else if constexpr (std::is_same_v<F, std::string>) {
            field = r.read_text();
          } else {
            // Colours are read through r.main(), not through the merged reader's own calls.
            field = r.main().read_cm_color();
          }
        },
        s.field);
  }
}

}  // namespace

// Reads the name, the entry flags, the variables in the family's order, a bit, then the handles.
// Only AC12 and families from AC15 read any variables; every other family keeps the defaults and
// goes straight to the bit.
DwgDimStyleData read_dimstyle(DwgMergedReader& r, DwgVersion family) {
  D d;
  d.name = r.read_text();
  d.flags = read_table_entry_flags(r, family);
  if (family == DwgVersion::AC12) {
    run(kR14Steps, r, family, d);
  } else if (family >= DwgVersion::AC15) {
    run(kR2000Steps, r, family, d);
  }
  // A single bit before the handles is read and dropped. The tests write false there.
  r.read_bit();
  d.xref_block = r.read_handle();
  d.dimtxsty = r.read_handle();
  // From AC15 all four arrow handles are read, even when 0. Before AC15 these optional fields stay
  // empty.
  if (family >= DwgVersion::AC15) {
    d.dimldrblk = r.read_handle();
    d.dimblk = r.read_handle();
    d.dimblk1 = r.read_handle();
    d.dimblk2 = r.read_handle();
  }
  // The three linetype handles exist only from AC21 on.
  if (family >= k2007) {
    d.dimltype = r.read_handle();
    d.dimltex1 = r.read_handle();
    d.dimltex2 = r.read_handle();
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::tables
