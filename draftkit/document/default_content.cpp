// The standard minimal drawing every new document starts from. The order of the steps fixes
// the handles: in a new document layer "0" gets 0x10 and the counters end at 0x31.
#include <string>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/object_access.h"

namespace draftkit {

namespace {

// Entries are appended in the order given, and the dictionary keeps that order.
Dictionary make_dictionary(Handle handle, Handle owner,
                           std::initializer_list<std::pair<const char*, Handle>> entries) {
  Dictionary dictionary;
  dictionary.handle = handle;
  dictionary.owner = owner;
  for (const auto& [key, entry] : entries) dictionary.entries.push_back({key, entry});
  return dictionary;
}

// A line type with no dash elements, so its pattern length is 0.
LineType make_line_type(std::string name, std::string description) {
  LineType line_type;
  line_type.name = std::move(name);
  line_type.description = std::move(description);
  line_type.pattern_length = 0.0;
  line_type.alignment = 'A';
  return line_type;
}

}  // namespace

void CadDocument::add_default_content() {
  // Fixed handles, before any record exists.
  block_records.handle = header.BLOCK_CONTROL_HANDLE = Handle{1};
  layers.handle = header.LAYER_CONTROL_HANDLE = Handle{2};
  text_styles.handle = header.STYLE_CONTROL_HANDLE = Handle{3};
  line_types.handle = header.LINETYPE_CONTROL_HANDLE = Handle{5};
  views.handle = header.VIEW_CONTROL_HANDLE = Handle{6};
  ucss.handle = header.UCS_CONTROL_HANDLE = Handle{7};
  vports.handle = header.VPORT_CONTROL_HANDLE = Handle{8};
  app_ids.handle = header.APPID_CONTROL_HANDLE = Handle{9};
  dim_styles.handle = header.DIMSTYLE_CONTROL_HANDLE = Handle{10};
  vx_table.handle = header.VX_CONTROL_HANDLE = Handle{11};
  const Handle root{12};
  header.NAMED_OBJECTS_DICTIONARY_HANDLE = root;

  // A taken name drops the new record; the add operation's message is not wanted here.
  Layer layer = Layer::zero();
  // The line type is named before the Continuous record exists; that record is added just after.
  layer.line_type = "Continuous";
  // This is the first allocation, 0x10 in a new document, and it also becomes the current layer.
  layer.handle = allocate_handle();
  header.CLAYER_HANDLE = layer.handle;
  (void)layers.add(std::move(layer));

  LineType continuous = make_line_type("Continuous", "Solid line");
  continuous.handle = allocate_handle();
  header.CONTINUOUS_LINETYPE_HANDLE = continuous.handle;
  (void)line_types.add(std::move(continuous));

  LineType by_layer = make_line_type("ByLayer", "");
  by_layer.handle = allocate_handle();
  header.BYLAYER_LINETYPE_HANDLE = by_layer.handle;
  // ByLayer also serves as the current entity line type.
  header.CELTYPE_HANDLE = by_layer.handle;
  (void)line_types.add(std::move(by_layer));

  LineType by_block = make_line_type("ByBlock", "");
  by_block.handle = allocate_handle();
  header.BYBLOCK_LINETYPE_HANDLE = by_block.handle;
  (void)line_types.add(std::move(by_block));

  // Whatever standard() sets, these fields end up as written here, and the record gets 0x14.
  TextStyle standard_text = TextStyle::standard();
  standard_text.big_font_file.clear();
  standard_text.fixed_height = 0.0;
  standard_text.width_factor = 1.0;
  standard_text.oblique_angle = 0.0;
  standard_text.last_height = 2.5;
  standard_text.flags = 0;
  standard_text.handle = allocate_handle();
  const Handle text_style_handle = standard_text.handle;
  header.TEXTSTYLE_HANDLE = text_style_handle;
  (void)text_styles.add(std::move(standard_text));

  // Each block record takes three handles: the record, its BLOCK and its ENDBLK. Only the
  // handles are reserved; no BLOCK or ENDBLK entity is added.
  auto add_block_record = [this](const char* name) {
    // The handles go record, BLOCK, ENDBLK: *Model_Space takes 0x15, 0x16 and 0x17, and
    // *Paper_Space takes 0x18, 0x19 and 0x1A.
    BlockRecord record;
    record.name = name;
    record.handle = allocate_handle();
    record.block_begin = allocate_handle();
    record.block_end = allocate_handle();
    const Handle handle = record.handle;
    (void)block_records.add(std::move(record));
    return handle;
  };
  header.MODEL_SPACE_BLOCK_HANDLE = add_block_record("*Model_Space");
  header.PAPER_SPACE_BLOCK_HANDLE = add_block_record("*Paper_Space");
  const Handle model_space = header.MODEL_SPACE_BLOCK_HANDLE;
  const Handle paper_space = header.PAPER_SPACE_BLOCK_HANDLE;

  DimStyle dim_style = DimStyle::standard();
  // The dimension style gets 0x1B. Dimension text uses the Standard text style, and all three
  // dimension line types default to ByBlock.
  dim_style.handle = allocate_handle();
  header.DIMSTYLE_HANDLE = dim_style.handle;
  header.DIMTXSTY_HANDLE = text_style_handle;
  header.DIMLTYPE_HANDLE = header.BYBLOCK_LINETYPE_HANDLE;
  header.DIMLTEX1_HANDLE = header.BYBLOCK_LINETYPE_HANDLE;
  header.DIMLTEX2_HANDLE = header.BYBLOCK_LINETYPE_HANDLE;
  (void)dim_styles.add(std::move(dim_style));

  // The four app ids take 0x1C to 0x1F in list order.
  for (const char* name : {"ACAD", "AcadAnnotative", "AcCmTransparency", "AcAecLayerStandard"}) {
    AppId app_id;
    app_id.name = name;
    app_id.handle = allocate_handle();
    (void)app_ids.add(std::move(app_id));
  }

  VPort active;
  active.name = "*Active";
  // *Active takes 0x20, the last single handle before the block of sixteen.
  active.handle = allocate_handle();
  (void)vports.add(std::move(active));

  // Sixteen consecutive handles for the named dictionaries and their default records.
  const std::uint64_t r = allocate_handle().value;
  // All sixteen are taken before any object is put, so each at() handle is one the counters have
  // already passed.
  for (int i = 1; i < 16; ++i) (void)allocate_handle();
  auto at = [r](std::uint64_t offset) { return Handle{r + offset}; };
  header.ACAD_GROUP_HANDLE = at(0);
  header.ACAD_MLINESTYLE_HANDLE = at(1);
  header.ACAD_LAYOUT_HANDLE = at(2);
  header.ACAD_PLOTSETTINGS_HANDLE = at(3);
  header.ACAD_PLOTSTYLENAME_HANDLE = at(4);
  header.ACAD_MATERIAL_HANDLE = at(5);
  header.ACAD_COLOR_HANDLE = at(6);
  header.ACAD_VISUALSTYLE_HANDLE = at(7);
  // at(8) and at(9) get no header variable; they appear only as entries of the root dictionary.
  header.CMLSTYLE_HANDLE = at(10);

  // Each space block record points at its layout (Model 0x2E, Layout1 0x2F), and the layouts made
  // below point back at these records.
  if (BlockRecord* record = block_records.get_mut("*Model_Space")) record->layout = at(13);
  if (BlockRecord* record = block_records.get_mut("*Paper_Space")) record->layout = at(14);

  // insert_or_assign: putting the same handle twice keeps the later object.
  auto put = [this](Handle handle, ObjectType object) {
    objects.insert_or_assign(handle, std::move(object));
  };

  // The root has a null owner and names ten dictionaries; ACAD_GROUP at at(0) stays empty.
  put(root, make_dictionary(root, Handle{},
                            {{"ACAD_GROUP", at(0)},
                             {"ACAD_MLINESTYLE", at(1)},
                             {"ACAD_LAYOUT", at(2)},
                             {"ACAD_PLOTSETTINGS", at(3)},
                             {"ACAD_PLOTSTYLENAME", at(4)},
                             {"ACAD_MATERIAL", at(5)},
                             {"ACAD_COLOR", at(6)},
                             {"ACAD_VISUALSTYLE", at(7)},
                             {"ACAD_MLEADERSTYLE", at(8)},
                             {"ACAD_TABLESTYLE", at(9)}}));
  put(at(0), make_dictionary(at(0), root, {}));
  // Each style dictionary holds one "Standard" record that names that dictionary as its owner.
  put(at(1), make_dictionary(at(1), root, {{"Standard", at(10)}}));

  MLineStyle mline_style = MLineStyle::standard();
  mline_style.handle = at(10);
  mline_style.owner = at(1);
  put(at(10), std::move(mline_style));

  put(at(8), make_dictionary(at(8), root, {{"Standard", at(11)}}));
  MultiLeaderStyle mleader_style;
  mleader_style.name = "Standard";
  mleader_style.handle = at(11);
  mleader_style.owner = at(8);
  // The multileader style and the table style both refer to the Standard text style by its handle.
  mleader_style.text_style_handle = text_style_handle;
  mleader_style.dogleg_length = 0.36;
  mleader_style.landing_gap = 0.09;
  mleader_style.arrowhead_size = 0.18;
  mleader_style.text_height = 0.18;
  mleader_style.block_content_scale = Vector3{1.0, 1.0, 1.0};
  mleader_style.scale = 1.0;
  mleader_style.break_gap = 0.125;
  put(at(11), std::move(mleader_style));

  put(at(9), make_dictionary(at(9), root, {{"Standard", at(12)}}));
  TableStyle table_style = TableStyle::create("Standard");
  table_style.set_all_text_styles("Standard", text_style_handle);
  table_style.handle = at(12);
  table_style.owner = at(9);
  put(at(12), std::move(table_style));

  put(at(2), make_dictionary(at(2), root, {{"Model", at(13)}, {"Layout1", at(14)}}));
  auto make_layout = [&](const char* name, Handle handle, Handle block, std::int16_t flags,
                         std::int16_t tab) {
    Layout layout = Layout::create(name);
    layout.handle = handle;
    layout.owner = at(2);
    layout.block_record = block;
    layout.layout_flags = flags;
    layout.tab_order = tab;
    return layout;
  };
  // Model gets flags 1 and tab 0, Layout1 gets flags 0 and tab 1, and both are owned by the layout
  // dictionary at(2).
  put(at(13), make_layout("Model", at(13), model_space, 1, 0));
  put(at(14), make_layout("Layout1", at(14), paper_space, 0, 1));

  // The plot settings, material, colour and visual style dictionaries stay empty.
  for (std::uint64_t offset : {3u, 5u, 6u, 7u}) put(at(offset), make_dictionary(at(offset), root, {}));

  // A dictionary with a default: both its default and its single entry "Normal" are the
  // placeholder at(15), which is 0x30.
  DictionaryWithDefault plot_style_names;
  plot_style_names.handle = at(4);
  plot_style_names.owner = root;
  plot_style_names.default_entry = at(15);
  plot_style_names.entries.push_back({"Normal", at(15)});
  put(at(4), std::move(plot_style_names));

  Placeholder placeholder;
  placeholder.handle = at(15);
  placeholder.owner = at(4);
  put(at(15), placeholder);

  // Includes the classes for the dictionary-with-default, layout and placeholder objects put
  // above, plus three kinds the default content does not create.
  for (auto [dxf_name, class_name] :
       {std::pair{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"},
        std::pair{"DICTIONARYVAR", "AcDbDictionaryVar"}, std::pair{"LAYOUT", "AcDbLayout"},
        std::pair{"ACDBPLACEHOLDER", "AcDbPlaceHolder"},
        std::pair{"PLOTSETTINGS", "AcDbPlotSettings"}, std::pair{"SCALE", "AcDbScale"}}) {
    DxfClass cls = DxfClass::create(dxf_name, class_name);
    cls.application_name = "ObjectDBX Classes";
    cls.item_class_id = DxfClass::OBJECT_ITEM_CLASS_ID;
    cls.proxy_flags = 0;
    cls.instance_count = 0;
    cls.was_a_proxy = false;
    cls.is_an_entity = false;
    classes.add_or_update(std::move(cls));
  }
  classes.update_defaults();
}

}  // namespace draftkit
