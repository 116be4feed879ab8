// The main form (template 600): 358 controls. Captions are the template's own,
// odd spacing included; rows and columns place each control inside its group.

#include "resources/dialog_template.h"
#include "resources/template_parts.h"

namespace morvane {
namespace {

using namespace template_parts;

// Returns a copy with hidden set. It is used once below, for control 406, which sits in the same
// cell (row 1, column 1) as edit 114 in the pressure group, so only one of the two overlapping
// controls is left unhidden.
ControlSpec Hidden(ControlSpec c) {
  c.hidden = true;
  return c;
}

// Returns a copy asking for a given number of text lines. It is used for the traffic pane 132 (8
// lines) and the status pane 1000 (6 lines), both of which the marking pass at the end turns into
// value statics.
ControlSpec Lines(ControlSpec c, int lines) {
  c.lines = lines;
  return c;
}

// The group's frame is itself a GroupBox control carrying the group's id and caption at row 0,
// column 0. The children's rows and columns are relative to the group. The id may be kNoId, as for
// "Serial port", when nothing addresses the box. layout_column picks which of the form's columns,
// 0 to 3 below, the group belongs to.
GroupSpec Group(int id, std::string caption, int layout_column, std::vector<ControlSpec> controls) {
  GroupSpec g;
  g.box = C(id, K::GroupBox, std::move(caption), 0, 0);
  g.layout_column = layout_column;
  g.controls = std::move(controls);
  return g;
}

// Only the three column-3 groups Longline, Airtest and GSM are passed through here. Their rows
// hold wording split over several cells, such as "Slow sample after", an edit, then "mins, if".
GroupSpec Flowing(GroupSpec g) {
  g.flowing_rows = true;
  return g;
}

// Assembles the form in a fixed order: header strip, groups in push order, two beyond-edge
// sections, footer, then a pass that flags value statics. Inside each list the controls follow the
// template's order, not the layout; row and column place them, so the lists need not be sorted.
DialogTemplate Build() {
  DialogTemplate d;
  d.id = kMainFormId;
  d.caption = "Morvane";

  // Eight controls in one row, columns 0 to 7. 108 is the edit labelled Body
  // (main_form::kBodyBox). 138 carries the text "n_resets" but is listed in kValueStatics, so the
  // marking pass makes it a value static.
  d.header = {
      C(1103, K::Static, "Body", 0, 0),
      C(108, K::Edit, "", 0, 1),
      C(199, K::Button, "Null settings", 0, 2),
      C(125, K::Button, "Clear form", 0, 3),
      C(1051, K::Button, "Retrieve from tag", 0, 4),
      C(1050, K::Button, "Save to tag", 0, 5),
      C(245, K::Static, "Reset count:", 0, 6),
      C(138, K::Static, "n_resets", 0, 7),
  };

  // Rows 0 and 1 pair PC time with tag time. 121 and 122 (main_form::kPcTime, kTagTime) span
  // columns 1-2 and, having empty captions, become value statics, as do 410, 202, 135 and 262. 117
  // keeps its placeholder caption yet shows a value through kValueStatics. The Battery row 5 and
  // Factor row 6 leave column 3 empty.
  d.groups.push_back(Group(401, "Tag monitor", 0,
                           {
                               C(121, K::Static, "", 0, 1, 2),
                               C(181, K::Button, "Pause", 0, 4),
                               C(1114, K::Static, "PC time", 0, 0),
                               C(276, K::Static, "UTC", 0, 3),
                               C(122, K::Static, "", 1, 1, 2),
                               C(1016, K::Button, "Set time", 1, 4),
                               C(1120, K::Static, "Tag time", 1, 0),
                               C(277, K::Static, "UTC", 1, 3),
                               C(410, K::Static, "", 2, 1),
                               C(202, K::Static, "", 2, 3),
                               C(1133, K::Static, "Depth", 2, 0),
                               C(1135, K::Static, "AD", 2, 2),
                               C(1136, K::Static, "m", 2, 4),
                               C(117, K::Static, "IDC_WETDRY", 3, 1),
                               C(291, K::Edit, "", 3, 3),
                               C(135, K::Static, "", 4, 1),
                               C(120, K::Static, "WetDry", 3, 0),
                               C(292, K::Static, "Wet <", 3, 2),
                               C(139, K::Static, "Odo", 4, 0),
                               C(262, K::Static, "", 5, 1),
                               C(329, K::Button, "Calibrate", 6, 4),
                               C(126, K::Edit, "", 6, 1),
                               C(266, K::Static, "Battery", 5, 0),
                               C(267, K::Static, "mV", 5, 2),
                               C(164, K::Static, "Factor:", 6, 0),
                               C(203, K::Static, "x", 6, 2),
                           }));

  // A 3-by-3 grid: a heading row, then one row per PTT with a decimal edit, a read-only hex edit
  // and an owner static. 221 and 218 carry captions but are listed in kValueStatics, so they are
  // flagged as showing values rather than fixed text.
  d.groups.push_back(Group(308, "PTT  numbers", 0,
                           {
                               C(1101, K::Static, "Decimal", 0, 0),
                               C(1102, K::Static, "Hex", 0, 1),
                               C(222, K::Static, "Owner", 0, 2),
                               C(1053, K::Edit, "", 1, 0),
                               C(304, K::ReadOnlyEdit, "", 1, 1),
                               C(221, K::Static, "PTT1 owner", 1, 2),
                               C(111, K::Edit, "", 2, 0),
                               C(110, K::ReadOnlyEdit, "", 2, 1),
                               C(218, K::Static, "PTT2 owner", 2, 2),
                           }));

  d.groups.push_back(Group(kNoId, "Serial port", 0,
                           {
                               C(235, K::Button, "Disconnect", 0, 2),
                               C(342, K::Combo, "ComCombo", 0, 1),
                               C(415, K::Radio, "v1.83 and earlier (19.2k)", 1, 1),
                               C(353, K::Button, "RN42", 1, 2),
                               C(193, K::Static, "Baud:", 1, 0),
                               C(416, K::Radio, "v1.84 and later (57.6k)", 2, 1),
                               C(263, K::Static, "ComportIn status", 3, 0, 3),
                               C(255, K::Static, "Port:", 0, 0),
                               Lines(C(132, K::Static, "TxRx", 4, 0, 3), 8),
                           }));

  // Every static here except 185 ("v", a plain label) is listed in kValueStatics, so captions such
  // as "version" and "parms" are only their starting text. 178 is main_form::kFirmwareVersion.
  d.groups.push_back(Group(186, "Tag software", 0,
                           {
                               C(182, K::Static, "Tag program id", 0, 2, 2),
                               C(249, K::Static, "parms", 1, 0, 2),
                               C(248, K::Static, "desc", 1, 2, 2),
                               C(174, K::Static, "built", 2, 2, 2),
                               C(176, K::Static, "options", 2, 0, 2),
                               C(178, K::Static, "version", 0, 1),
                               C(185, K::Static, "v", 0, 0),
                           }));

  // There is one row per axis X, Y and Z, each with two edits in columns 1 and 2. Calibrate spans
  // columns 3-5 of row 0. The empty statics 375 and 373 in column 4, beside "Error" and "Pitch"
  // and before "%" and "°", become value statics.
  d.groups.push_back(Group(180, "Accelerometer", 1,
                           {
                               C(344, K::Edit, "", 0, 1),
                               C(356, K::Edit, "", 0, 2),
                               C(188, K::Static, "X", 0, 0),
                               C(374, K::Button, "Calibrate", 0, 3, 3),
                               C(359, K::Edit, "", 1, 1),
                               C(365, K::Edit, "", 1, 2),
                               C(357, K::Static, "Y", 1, 0),
                               C(376, K::Static, "Error", 1, 3),
                               C(434, K::Static, "Pitch", 2, 3),
                               C(369, K::Edit, "", 2, 1),
                               C(371, K::Edit, "", 2, 2),
                               C(375, K::Static, "", 1, 4),
                               C(373, K::Static, "", 2, 4),
                               C(366, K::Static, "Z", 2, 0),
                               C(378, K::Static, "%", 1, 5),
                               C(377, K::Static, "°", 2, 5),
                           }));

  // Frame 402 fills row 1 across all seven columns, separating the temperature row 0 from the
  // extra-channel rows 2 and 3. Reading rows alternate value statics (empty captions in columns 1,
  // 3, 5) with unit labels. The conductivity row 3 stops at column 4 and has no °C cell.
  d.groups.push_back(Group(133, "Temp/ Conductivity", 1,
                           {
                               C(204, K::Static, "", 0, 1),
                               C(206, K::Static, "", 0, 3),
                               C(205, K::Static, "", 0, 5),
                               C(1134, K::Static, "Temp.", 0, 0),
                               C(1137, K::Static, "AD", 0, 2),
                               C(207, K::Static, "ohms", 0, 4),
                               C(1138, K::Static, "°C", 0, 6),
                               C(402, K::Frame, "Frame3", 1, 0, 7),
                               C(346, K::Static, "", 2, 1),
                               C(348, K::Static, "", 2, 3),
                               C(351, K::Static, "", 2, 5),
                               C(345, K::Static, "Extra T", 2, 0),
                               C(347, K::Static, "AD", 2, 2),
                               C(349, K::Static, "ohms", 2, 4),
                               C(352, K::Static, "°C", 2, 6),
                               C(395, K::Static, "", 3, 1),
                               C(399, K::Static, "", 3, 3),
                               C(397, K::Static, "Cond", 3, 0),
                               C(398, K::Static, "AD", 3, 2),
                               C(400, K::Static, "mS/cm", 3, 4),
                           }));

  // Coefficient edits k1 to k6 fill rows 0 and 1 in columns 1, 3 and 5, with their labels in
  // columns 0, 2 and 4. Row 2 holds 520 beside Temp and 242 beside lnPPFD, both empty statics that
  // the marking pass makes value statics.
  d.groups.push_back(Group(363, "Hamamatsu light", 1,
                           {
                               C(521, K::Edit, "", 0, 1),
                               C(522, K::Edit, "", 0, 3),
                               C(523, K::Edit, "", 0, 5),
                               C(520, K::Static, "", 2, 1),
                               C(234, K::Static, "k1", 0, 0),
                               C(254, K::Static, "k2", 0, 2),
                               C(257, K::Static, "k3", 0, 4),
                               C(256, K::Static, "Temp", 2, 0),
                               C(360, K::Static, "°C", 2, 2),
                               C(524, K::Edit, "", 1, 1),
                               C(525, K::Edit, "", 1, 3),
                               C(526, K::Edit, "", 1, 5),
                               C(242, K::Static, "", 2, 4),
                               C(259, K::Static, "k4", 1, 0),
                               C(260, K::Static, "k5", 1, 2),
                               C(358, K::Static, "k6", 1, 4),
                               C(258, K::Static, "lnPPFD", 2, 3),
                               C(354, K::Static, "umol/m2/s", 2, 5),
                           }));

  d.groups.push_back(Group(177, "GPS", 1,
                           {
                               C(179, K::Edit, "", 0, 1),
                               C(137, K::Button, "Test", 0, 3),
                               C(225, K::Static, "Interval", 0, 0),
                               C(364, K::Static, "mins", 0, 2),
                           }));

  // 406 overlaps 114 in row 1, column 1 and is the only control on the form built through Hidden.
  // Check box 320 spans columns 0-1 of row 0. The empty static 325 in row 3 is a value static. Id
  // 102 is an "ohms" label here, while gps_box::kContinuous in template 311 is also 102, so ids
  // repeat between templates.
  d.groups.push_back(Group(118, "Pressure sensors              ", 1,
                           {
                               C(320, K::CheckBox, "C.C.       ", 0, 0, 2),
                               C(116, K::Edit, "", 2, 1),
                               C(114, K::Edit, "", 1, 1),
                               Hidden(C(406, K::Edit, "", 1, 1)),
                               C(325, K::Static, "", 3, 1),
                               C(1106, K::Static, "mV/bar", 2, 2),
                               C(1105, K::Static, "Z", 1, 0),
                               C(102, K::Static, "ohms", 1, 2),
                               C(519, K::Static, "FSD:", 3, 0),
                               C(104, K::Static, "m", 3, 2),
                           }));

  // 331 and 223 are edits whose captions "Level:" and "Try" are their template text. The marking
  // pass looks only at statics, so a caption on an edit never affects shows_value.
  d.groups.push_back(Group(226, "Debugging", 1,
                           {
                               C(331, K::Edit, "Level:", 0, 1),
                               C(223, K::Edit, "Try", 0, 3),
                               C(148, K::Edit, "", 0, 5),
                               C(146, K::Static, "Level:", 0, 0),
                               C(214, K::Static, "Try:", 0, 2),
                               C(196, K::Static, "Interval", 0, 4),
                               C(173, K::Static, "s", 0, 6),
                           }));

  // Rows 1 and 2 give allocated (column 1) and used (column 2) figures for TDR and debug memory,
  // each with its own Save button in column 3. 350 and 361 start as "---" but are listed in
  // kValueStatics. 231 and 213 are empty and become value statics by the empty-caption rule.
  d.groups.push_back(Group(198, "Tag memory", 2,
                           {
                               C(134, K::Static, "Allocated", 0, 1),
                               C(229, K::Static, "Used", 0, 2),
                               C(231, K::Static, "", 1, 2),
                               C(433, K::Button, "Save", 1, 3),
                               C(232, K::Static, "TDR", 1, 0),
                               C(350, K::Static, "---", 1, 1),
                               C(213, K::Static, "", 2, 2),
                               C(414, K::Button, "Save", 2, 3),
                               C(212, K::Static, "Debug", 2, 0),
                               C(361, K::Static, "---", 2, 1),
                               C(301, K::Button, "Dump All", 3, 1),
                               C(197, K::Button, "Reset", 3, 3),
                           }));

  // Rows 0 to 2 each have a resistor button in column 0, an edit, a value static, a temperature
  // label, a second edit, an H label and an edit spanning columns 6-7. Frame 154 fills row 3
  // across all eight columns. Row 4 holds Offset and Slope, and the Slope edit spans two columns.
  d.groups.push_back(Group(150, "Thermistor calibration  ", 2,
                           {
                               C(1116, K::Static, "Offset", 4, 0),
                               C(151, K::Edit, "", 0, 1),
                               C(313, K::Static, "", 0, 2),
                               C(154, K::Frame, "Frame1", 3, 0, 8),
                               C(158, K::Edit, "", 0, 4),
                               C(143, K::Edit, "", 0, 6, 2),
                               C(136, K::Button, "2740 ohm", 0, 0),
                               C(1117, K::Static, "0 C", 0, 3),
                               C(1121, K::Static, "H0", 0, 5),
                               C(155, K::Edit, "", 4, 1),
                               C(152, K::Edit, "", 1, 1),
                               C(113, K::Static, "", 1, 2),
                               C(159, K::Edit, "", 1, 4),
                               C(157, K::Edit, "", 1, 6, 2),
                               C(332, K::Button, "4220 ohm", 1, 0),
                               C(1118, K::Static, "10C", 1, 3),
                               C(1122, K::Static, "H1", 1, 5),
                               C(1115, K::Static, "Slope", 4, 2),
                               C(153, K::Edit, "", 2, 1),
                               C(115, K::Static, "", 2, 2),
                               C(156, K::Edit, "", 4, 3, 2),
                               C(161, K::Edit, "", 2, 4),
                               C(145, K::Edit, "", 2, 6, 2),
                               C(130, K::Button, "6180 ohm", 2, 0),
                               C(1119, K::Static, "25C", 2, 3),
                               C(1123, K::Static, "H3", 2, 5),
                           }));

  // Same layout as the thermistor group above, cell for cell, with its own ids. Many of them (303,
  // 309, 314, 315, 317, 319, 321, 323, 324, 327) are also gps_box ids of template 311, another
  // case of ids repeating between templates.
  d.groups.push_back(Group(302, "Extra thermistor calibration  ", 2,
                           {
                               C(318, K::Static, "Offset", 4, 0),
                               C(309, K::Edit, "", 0, 1),
                               C(337, K::Static, "", 0, 2),
                               C(341, K::Frame, "Frame1", 3, 0, 8),
                               C(314, K::Edit, "", 0, 4),
                               C(330, K::Edit, "", 0, 6, 2),
                               C(303, K::Button, "2740 ohm", 0, 0),
                               C(323, K::Static, "0 C", 0, 3),
                               C(328, K::Static, "H0", 0, 5),
                               C(319, K::Edit, "", 4, 1),
                               C(310, K::Edit, "", 1, 1),
                               C(338, K::Static, "", 1, 2),
                               C(315, K::Edit, "", 1, 4),
                               C(340, K::Edit, "", 1, 6, 2),
                               C(306, K::Button, "4220 ohm", 1, 0),
                               C(324, K::Static, "10C", 1, 3),
                               C(333, K::Static, "H1", 1, 5),
                               C(321, K::Static, "Slope", 4, 2),
                               C(311, K::Edit, "", 2, 1),
                               C(339, K::Static, "", 2, 2),
                               C(322, K::Edit, "", 4, 3, 2),
                               C(317, K::Edit, "", 2, 4),
                               C(336, K::Edit, "", 2, 6, 2),
                               C(307, K::Button, "6180 ohm", 2, 0),
                               C(327, K::Static, "25C", 2, 3),
                               C(334, K::Static, "H3", 2, 5),
                           }));

  // The Set check box sits alone in column 0, so row 1 leaves that column empty. The two edits
  // start with the text "BT serial" and "BT passkey".
  d.groups.push_back(Group(236, "BT slave", 2,
                           {
                               C(270, K::CheckBox, "Set", 0, 0),
                               C(237, K::Static, "Serial no:", 0, 1),
                               C(240, K::Edit, "BT serial", 0, 2),
                               C(250, K::Static, "Passkey:", 1, 1),
                               C(241, K::Edit, "BT passkey", 1, 2),
                           }));

  // Edits 215, 216, 217 and 335 sit in column 1 of rows 0 to 3, with labels to the left and units
  // to the right. Column 3 carries the two check boxes and the CTD test button. The unit labels
  // carry the special values 99 and 0 in their own text.
  d.groups.push_back(Group(244, "CTD calibration", 3,
                           {
                               C(216, K::Edit, "", 1, 1),
                               C(1141, K::Static, "Interval:", 1, 0),
                               C(1144, K::Static, "s   (99 = off)", 1, 2),
                               C(187, K::CheckBox, "Log when dry", 0, 3),
                               C(335, K::Edit, "", 3, 1),
                               C(101, K::Static, "TDR duration:", 3, 0),
                               C(280, K::Static, "hours  (0 = text)", 3, 2, 2),
                               C(224, K::CheckBox, "Enable Fluoro", 1, 3),
                               C(215, K::Edit, "", 0, 1),
                               C(217, K::Edit, "", 2, 1),
                               C(278, K::Button, "CTD test", 2, 3),
                               C(1140, K::Static, "Initial delay:", 0, 0),
                               C(1143, K::Static, "s", 0, 2),
                               C(1142, K::Static, "Offset:", 2, 0),
                               C(1145, K::Static, "s", 2, 2),
                           }));

  // Edits 379 to 382 start with descriptive text rather than empty captions. Labels 389 and 385
  // each span two columns to finish their row's wording.
  d.groups.push_back(Flowing(Group(391, "Longline", 3,
                           {
                               C(379, K::Edit, "Normal", 0, 1),
                               C(380, K::Edit, "Slow", 0, 4),
                               C(387, K::Static, "Normal:", 0, 0),
                               C(383, K::Static, "s", 0, 2),
                               C(386, K::Static, "Slow:", 0, 3),
                               C(384, K::Static, "s", 0, 5),
                               C(381, K::Edit, "Stationary", 1, 1),
                               C(388, K::Static, "Slow sample after", 1, 0),
                               C(389, K::Static, "mins, if", 1, 2, 2),
                               C(382, K::Edit, "trigger", 2, 1),
                               C(390, K::Static, "Speed trigger   <", 2, 0),
                               C(385, K::Static, "dbar/min", 2, 2, 2),
                           })));

  // The widest group, with columns 0 to 7. The Phone row continues onto row 4, whose columns 0 to
  // 4 are empty, so 269 with "secs, then every" and "mins" sit further right than row 3's cells.
  // Check box 326 spans columns 1-4 of row 0 and carries its text in its caption.
  d.groups.push_back(Flowing(Group(281, "Airtest", 3,
                           {
                               C(208, K::Static, "Potting:", 0, 0),
                               C(326, K::CheckBox, "    (no transmissions)", 0, 1, 4),
                               C(172, K::Edit, "", 1, 3),
                               C(272, K::Edit, "", 1, 5),
                               C(109, K::Static, "Argos:", 1, 0),
                               C(142, K::CheckBox, "", 1, 1),
                               C(170, K::Static, "every", 1, 2),
                               C(271, K::Static, "secs, +/-", 1, 4),
                               C(268, K::Static, "secs", 1, 6),
                               C(194, K::Edit, "", 2, 3),
                               C(275, K::Edit, "", 2, 5),
                               C(124, K::Static, "GPS:", 2, 0),
                               C(168, K::CheckBox, "", 2, 1),
                               C(300, K::Static, "after", 2, 2),
                               C(274, K::Static, "secs, then every", 2, 4),
                               C(298, K::Static, "mins", 2, 6),
                               C(200, K::Edit, "", 3, 2),
                               C(264, K::Edit, "", 3, 4),
                               C(269, K::Edit, "", 4, 6),
                               C(167, K::Static, "Phone: ", 3, 0),
                               C(169, K::CheckBox, "", 3, 1),
                               C(261, K::Static, "kB after", 3, 3),
                               C(265, K::Static, "secs, then every", 4, 5),
                               C(273, K::Static, "mins", 4, 7),
                               C(140, K::Edit, "", 5, 1, 2),
                               C(294, K::Static, "Logging:", 5, 0),
                               C(166, K::Static, "/100s", 5, 3),
                               C(295, K::Static, "Depth/temp:", 6, 0),
                               C(201, K::CheckBox, "", 6, 1),
                               C(147, K::Static, "Accel:", 6, 2),
                               C(293, K::CheckBox, "", 6, 3),
                               C(296, K::Edit, "", 7, 1, 2),
                               C(297, K::Edit, "", 7, 4),
                               C(210, K::Static, "Schedule:", 7, 0),
                               C(279, K::Static, "h to", 7, 3),
                               C(299, K::Static, "h", 7, 5),
                           })));

  // The APN edit 284 and SMS edit 312 span columns 1-5, the full width after their labels. APN
  // user and pwd share row 3, and FTP IP and Directory share row 5, each edit two columns wide
  // starting at columns 1 and 4.
  d.groups.push_back(Flowing(Group(247, "GSM", 3,
                           {
                               C(403, K::Edit, "", 0, 1),
                               C(192, K::Static, "Interval:", 0, 0),
                               C(209, K::Static, "hours", 0, 2),
                               C(305, K::Edit, "", 0, 4),
                               C(105, K::Static, "Offset:", 0, 3),
                               C(211, K::Static, "mins", 0, 5),
                               C(175, K::Edit, "", 1, 1),
                               C(289, K::Button, "V", 1, 2),
                               C(290, K::Button, "O", 1, 3),
                               C(288, K::Static, "Provider", 1, 0),
                               C(284, K::Edit, "", 2, 1, 5),
                               C(285, K::Static, "APN:", 2, 0),
                               C(282, K::Edit, "", 3, 1, 2),
                               C(287, K::Static, "APN user:", 3, 0),
                               C(283, K::Edit, "", 3, 4, 2),
                               C(286, K::Static, "pwd:", 3, 3),
                               C(312, K::Edit, "", 4, 1, 5),
                               C(112, K::Static, "SMS:", 4, 0),
                               C(243, K::Edit, "", 5, 1, 2),
                               C(251, K::Static, "FTP IP:", 5, 0),
                               C(252, K::Edit, "", 5, 4, 2),
                               C(253, K::Static, "Directory:", 5, 3),
                           })));

  // Beyond the template's right edge: read and written like the rest, shown in
  // a collapsible panel.
  GroupSpec photometer = Group(103, "Photometer", 0,
                               {
                                   C(396, K::CheckBox, "", 0, 0),
                                   C(107, K::Static, "Flags", 1, 0),
                                   C(119, K::Static, "Interval", 1, 2),
                                   C(127, K::Static, "Avging", 1, 4),
                                   C(393, K::Edit, "", 1, 1),
                                   C(392, K::Edit, "", 1, 3),
                                   C(394, K::Edit, "", 1, 5),
                                   C(160, K::Static, "Ch1", 2, 0),
                                   C(149, K::Static, "Ch2", 2, 2),
                                   C(162, K::Static, "Ch3", 2, 4),
                                   C(129, K::Static, "", 2, 1),
                                   C(128, K::Static, "", 2, 3),
                                   C(131, K::Static, "", 2, 5),
                               });
  // Group() has no beyond_edge parameter, so the flag is set on the returned value before the move
  // into d.groups. Its empty statics 129, 128 and 131 beside Ch1 to Ch3 still become value
  // statics, because the marking pass covers every entry of d.groups, beyond-edge ones included.
  photometer.beyond_edge = true;
  d.groups.push_back(std::move(photometer));

  // Allocated then used, as in the "Tag memory" group.
  GroupSpec loose;
  // The box is a caption-less Static with no id rather than a GroupBox. The marking pass never
  // reaches it, because it walks only g.controls and would skip kNoId anyway.
  loose.box = C(kNoId, K::Static, "", 0, 0);  // no box: a section of loose controls
  loose.beyond_edge = true;
  // Rows 0 to 7 gather Doppler mode and test, offset and scaling with the Set 0° and Set 90°
  // buttons, readouts in rows 2 and 3, air offset, buffers, duty cycle and FTP user. The "Buffers"
  // label has kNoId, so marking skips it. 343 and the "-" statics 436, 437 and 435 are listed in
  // kValueStatics, and 367, 183 and 163 qualify through their empty captions.
  loose.controls = {
      C(190, K::Edit, "", 0, 1),
      C(184, K::Edit, "", 0, 3),
      C(228, K::Static, "Doppler", 0, 0),
      C(191, K::Static, "Mode:", 0, 2),
      C(246, K::Button, "Test", 0, 4),
      C(368, K::Edit, "IDC_ORIENTATION_OFFSET", 1, 1),
      C(355, K::Static, "Offset:", 1, 0),
      C(230, K::Static, "Scaling:", 1, 2),
      C(370, K::Edit, "IDC_ORIENTATION_SCALING", 1, 3),
      C(123, K::Edit, "", 4, 1),
      C(1107, K::Static, "Air offset", 4, 0),
      C(507, K::Static, "mbar", 4, 2),
      C(367, K::Static, "", 3, 0),
      C(195, K::Static, "g", 3, 1),
      C(183, K::Static, "", 3, 2),
      C(233, K::Static, "°", 3, 3),
      C(238, K::Static, "1:", 2, 0),
      C(436, K::Static, "-", 2, 1),
      C(362, K::Static, "2:", 2, 2),
      C(437, K::Static, "-", 2, 3),
      C(239, K::Static, "3:", 2, 4),
      C(435, K::Static, "-", 2, 5),
      C(372, K::Button, "Set 0°", 1, 4),
      C(171, K::Button, "Set 90°", 1, 5),
      C(kNoId, K::Static, "Buffers", 5, 0),
      C(343, K::Static, "---", 5, 1),
      C(163, K::Static, "", 5, 2),
      C(404, K::Button, "Save", 5, 3),
      C(141, K::Edit, "", 6, 1),
      C(189, K::Static, "Duty cycle: On for", 6, 0),
      C(165, K::Static, "secs", 6, 2),
      C(144, K::Edit, "", 6, 4),
      C(227, K::Static, "Duty cycle: Off for", 6, 3),
      C(106, K::Static, "mins", 6, 5),
      C(219, K::Edit, "", 7, 1, 3),
      C(220, K::Static, "FTP user:", 7, 0),
  };
  d.groups.push_back(std::move(loose));

  // The status pane 1000 (main_form::kStatusPane) takes six lines at row 0 and is listed in
  // kValueStatics, so "Status" is only its starting text. Picture 316 sits in the row below it.
  d.footer = {
      Lines(C(1000, K::Static, "Status", 0, 0), 6),
      C(316, K::Picture, "", 1, 0),
  };
  // Statics that show values rather than label them.
  const int kValueStatics[] = {1000, 132, 263, 138, 117, 178, 182, 249, 248, 174,
                               176, 350, 361, 343, 436, 437, 435, 221, 218};
  // Sets shows_value on a static with a real id when its caption is empty or its id is listed. It
  // only ever sets the flag and never clears it. For example, 138 "n_resets" is listed, so it is
  // set; 185 "v" is neither empty nor listed, so it stays as built. The kNoId "Buffers" label and
  // every edit return at once.
  auto mark = [&](ControlSpec& c) {
    if (c.kind != K::Static || c.id == kNoId) return;
    if (c.caption.empty()) c.shows_value = true;
    // A linear scan of the 19 listed ids for each static. A duplicate in the list would change
    // nothing, since the flag is only ever set.
    for (int id : kValueStatics)
      if (c.id == id) c.shows_value = true;
  };
  // The pass runs only after every group, the two beyond-edge sections included, has been pushed,
  // so a group appended after these loops would not be marked. Group boxes (g.box) are never
  // visited.
  for (auto& c : d.header) mark(c);
  for (auto& g : d.groups)
    for (auto& c : g.controls) mark(c);
  for (auto& c : d.footer) mark(c);
  return d;
}

}  // namespace

// The function-local static is built on the first call, with initialisation done once as the
// language guarantees. It lives until program exit, so every caller shares the same object and the
// returned reference stays valid.
const DialogTemplate& MainFormTemplate() {
  static const DialogTemplate dialog = Build();
  return dialog;
}

}  // namespace morvane
