/*
 * Tests how BodyForm ties a BodyRecord to a headless copy of the main form: showing and reading
 * single fields, limiting text boxes, recomputing derived values such as the pressure scale and
 * calibration fits, clearing the form per baud rate, presets, PTT lookups in a PttList, and
 * showing a retrieved body. The fixture sends every form command through BeforeCommand and then
 * HandleCommand with the shared suspend counter raised, as the main window does. Firmware and baud
 * come from FormState and change which units and layout the form uses. Typing into an input sets a
 * pending flag and blanks the displays that depend on it. RecalcDerived clears a flag only when
 * its value could be computed, and otherwise leaves it set.
 */
#include "config/body_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "config/body_record.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"
#include "platform/headless_ui.h"

namespace morvane {
namespace {

namespace b = body;
using ::testing::ElementsAre;

// The form with the body bound to it, and a stand-in for the dispatcher that
// runs the form's part of every command, as the main window does.
class BodyFormTest : public ::testing::Test {
 protected:
  // The two PTT entries are all that the lookups can find, and log_ collects every text the form
  // logs. The handler raises suspend_ around both calls, so anything that reads the form during a
  // command sees a count of 1.
  BodyFormTest() : form_(MainFormTemplate()), bound_(form_, body_, ptts_, defaults_, suspend_) {
    ptts_.entries = {{13579, "d42e3FF", "LAB1"}, {100, "01908FF", "OWNER"}};
    bound_.SetActionLog([this](const std::string& text) { log_.push_back(text); });
    form_.SetCommandHandler([this](int id, int code) {
      ++suspend_;
      bound_.BeforeCommand(id, code, state_);
      bound_.HandleCommand(id, code, state_);
      --suspend_;
    });
  }

  std::string Text(int id) const { return form_.Text(id); }

  HeadlessForm form_;
  BodyRecord body_;
  PttList ptts_;
  SiteDefaults defaults_;
  int suspend_ = 0;
  // Firmware 150 and 57600 baud: resistances in tenths of an ohm and the gain layout.
  FormState state_{150, 57600};
  BodyForm bound_;
  std::vector<std::string> log_;
};

TEST_F(BodyFormTest, ValuesTravelThroughTheFormAtSixSignificantDigits) {
  body_.PutFloat64(b::therm_h0, 0.00128030377);
  bound_.ShowField(143);
  // Six significant digits turn 0.00128030377 into 0.00128030, which is printed without its
  // trailing zero.
  EXPECT_EQ(Text(143), "0.0012803");
  bound_.ReadField(143);
  // Reading back stores the rounded value, so showing a field and reading it again loses every
  // digit past the sixth.
  EXPECT_EQ(body_.GetFloat64(b::therm_h0), 0.0012803);
}

TEST_F(BodyFormTest, ShowFieldFormatsEachKind) {
  body_.PutU16(b::body_number, 517);
  body_.PutU32(b::ptt_decimal_0, 4294967295u);
  body_.PutU8(b::wet_dry_threshold, 10);
  body_.PutFloat32(b::keller_gain, 22.2766);
  body_.PutFloat64(b::mV_per_bar, 3);
  body_.PutText(b::gprs_apn, "internet");
  for (int id : {108, 1053, 291, 406, 116, 284}) bound_.ShowField(id);
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(Text(1053), "4294967295");
  EXPECT_EQ(Text(291), "10");
  EXPECT_EQ(Text(406), "22.2766");
  EXPECT_EQ(Text(116), "3");
  EXPECT_EQ(Text(284), "internet");
}

TEST_F(BodyFormTest, ReadFieldReadsNumbersAsTheCLibraryDoes) {
  struct Case {
    int control;
    const char* text;
    double expected;
  };
  // Texts are read as the C library's conversions read them: leading spaces and a plus sign are
  // accepted, reading stops at the first character that does not belong to the number, and no
  // digits give 0. Integers then keep only their field's low bits: -1 becomes 65535, 70000 becomes
  // 4464 (70000 − 65536), 300 in a one-byte field becomes 44, and 4294967296 becomes 0.
  const Case cases[] = {
      {108, "517", 517},       {108, "  +42", 42}, {108, "12abc", 12},
      {108, "abc", 0},         {108, "", 0},       {108, "-1", 65535},
      {108, "70000", 4464},    {291, "300", 44},   {1053, "4294967295", 4294967295.0},
      {1053, "4294967296", 0}, {406, "1.5x", 1.5}, {116, " 3e2", 300},
      {116, "-.5", -0.5},      {116, "x1", 0},
  };
  for (const Case& c : cases) {
    form_.SetText(c.control, c.text);
    bound_.ReadField(c.control);
    // The binding gives each control's field and kind, so the stored value is fetched with the
    // matching getter; 116 falls to the default, a double.
    const EditBinding& binding = *FindEditBinding(c.control);
    double value = 0;
    switch (binding.kind) {
      case ValueKind::U16:
        value = body_.GetU16(binding.field);
        break;
      case ValueKind::U8:
        value = body_.GetU8(binding.field);
        break;
      case ValueKind::U32:
        value = body_.GetU32(binding.field);
        break;
      case ValueKind::Float32:
        value = body_.GetFloat32(binding.field);
        break;
      default:
        value = body_.GetFloat64(binding.field);
        break;
    }
    EXPECT_EQ(value, c.expected) << c.control << " '" << c.text << "'";
  }
}

TEST_F(BodyFormTest, ReadFieldReadsAtMostNinetyNineCharacters) {
  // The 5 in position 100 is cut off, which leaves 99 zeros that read as 0.
  form_.SetText(108, std::string(99, '0') + "5");
  bound_.ReadField(108);
  EXPECT_EQ(body_.GetU16(b::body_number), 0);
}

TEST_F(BodyFormTest, TextsNeverOverrunTheirFields) {
  body_.PutText(b::gprs_apn, "apn");
  form_.SetText(175, std::string(200, 'p'));  // gsm_SoleProvider holds 7 characters
  bound_.ReadField(175);
  // Characters beyond the field's 7 are dropped, and gprs_apn keeps its own value.
  EXPECT_EQ(body_.GetText(b::gsm_SoleProvider), "ppppppp");
  EXPECT_EQ(body_.GetText(b::gprs_apn), "apn");
  form_.SetText(175, "");
  // An empty box empties the field.
  bound_.ReadField(175);
  EXPECT_EQ(body_.GetText(b::gsm_SoleProvider), "");
}

TEST_F(BodyFormTest, TextBoxesAreLimitedToTheirFields) {
  // Each text box's maximum length is its field's capacity. 283 and 219 count as secret controls,
  // and 282 does not.
  bound_.ApplyTextLimits();
  EXPECT_EQ(form_.MaxLength(175), 7);
  EXPECT_EQ(form_.MaxLength(304), 9);
  EXPECT_EQ(form_.MaxLength(241), 22);
  EXPECT_EQ(form_.MaxLength(283), 15);
  EXPECT_EQ(form_.MaxLength(284), 31);
  EXPECT_EQ(form_.MaxLength(116), 0);  // numbers are not limited
  EXPECT_TRUE(IsSecretControl(283));
  EXPECT_TRUE(IsSecretControl(219));
  EXPECT_FALSE(IsSecretControl(282));
}

struct PressureCase {
  bool gain;
  const char* bridge_or_gain;
  const char* mv_per_bar;
  double metres_per_click;
  int max_depth;
};

TEST_F(BodyFormTest, PressureScaleFromBridgeOrGain) {
  const PressureCase cases[] = {
      {false, "3000", "3", 0.0604248046875, 3960},
      {true, "22.2766", "3", 0.045208, 2963},
  };
  for (const PressureCase& c : cases) {
    form_.SetChecked(320, c.gain);
    form_.SetText(c.gain ? 406 : 114, c.bridge_or_gain);
    form_.SetText(116, c.mv_per_bar);
    // The pending flag is raised directly, as typing into an input would raise it, and a
    // successful recompute clears it.
    bound_.Pending().pressure = true;
    bound_.RecalcDerived();
    EXPECT_FALSE(bound_.Pending().pressure);
    EXPECT_NEAR(body_.GetFloat64(b::metres_per_click), c.metres_per_click, 1e-6);
    EXPECT_EQ(body_.GetU16(b::keller_max_depth), c.max_depth);
    EXPECT_EQ(Text(325), std::to_string(c.max_depth));
    EXPECT_EQ(body_.GetU8(b::cc_mode), c.gain ? 1 : 0);
  }
  // The suspend count is back to 0 after the recompute.
  EXPECT_EQ(suspend_, 0);
}

TEST_F(BodyFormTest, PressureScaleNeedsAPositiveSensitivity) {
  body_.PutFloat64(b::metres_per_click, 0.5);
  body_.PutU16(b::keller_max_depth, 77);
  form_.SetText(325, "77");
  // Zero, negative and NaN sensitivities leave the flag set, blank the depth display and keep the
  // stored scale and depth.
  for (const char* mv : {"0", "-3", "nan"}) {
    form_.SetText(114, "3000");
    form_.SetText(116, mv);
    bound_.Pending().pressure = true;
    bound_.RecalcDerived();
    EXPECT_TRUE(bound_.Pending().pressure) << mv;
    EXPECT_EQ(Text(325), "") << mv;
    EXPECT_EQ(body_.GetFloat64(b::metres_per_click), 0.5);
    EXPECT_EQ(body_.GetU16(b::keller_max_depth), 77);
  }
}

TEST_F(BodyFormTest, AHugeScaleKeepsOnlyTheLowBitsWithoutOverflow) {
  form_.SetText(114, "3000");
  // A tiny sensitivity makes the depth far too large for 16 bits. Only its low bits are kept, here
  // 0, and the recompute still counts as done.
  form_.SetText(116, "1e-300");
  bound_.Pending().pressure = true;
  bound_.RecalcDerived();
  EXPECT_FALSE(bound_.Pending().pressure);
  EXPECT_EQ(body_.GetU16(b::keller_max_depth), 0);
}

TEST_F(BodyFormTest, TypingAReadingBlanksItsFitUntilTheNextCommand) {
  form_.SetText(151, "27400");
  form_.SetText(152, "42200");
  form_.SetText(153, "61800");
  form_.SetText(155, "old");
  form_.SetText(156, "old");
  // Typing marks the fit pending and blanks its displays 155 and 156 at once.
  form_.Type(151, "27400");
  EXPECT_TRUE(bound_.Pending().ohm_fit);
  EXPECT_EQ(Text(155), "");
  EXPECT_EQ(Text(156), "");
  // Leaving the box runs the pending fit: 27400, 42200 and 61800 give a slope display of 1 and an
  // offset near zero.
  form_.LeaveField(151);
  EXPECT_FALSE(bound_.Pending().ohm_fit);
  EXPECT_EQ(Text(156), "1");
  EXPECT_LT(std::fabs(body_.GetFloat64(b::ohms_offset)), 1e-9);

  // Three equal readings cannot be fitted: the displays stay blank.
  form_.Type(152, "27400");
  form_.Type(153, "27400");
  // 1051 is not one of the form's own commands, yet clicking it gives the pending fit another try
  // through BeforeCommand; equal readings make it fail, so it stays pending.
  form_.Click(1051);
  EXPECT_TRUE(bound_.Pending().ohm_fit);
  EXPECT_EQ(Text(156), "");
}

TEST_F(BodyFormTest, EachCalibrationInputMarksItsOwnFit) {
  struct Case {
    int control;
    // A member pointer to the flag in RecalcPending that each input should raise.
    bool RecalcPending::*flag;
    std::vector<int> blanked;
  };
  const Case cases[] = {
      {159, &RecalcPending::therm_fit, {143, 157, 145}},
      {310, &RecalcPending::ext_ohm_fit, {322, 319}},
      {317, &RecalcPending::ext_therm_fit, {330, 340, 336}},
      {406, &RecalcPending::pressure, {}},
  };
  for (const Case& c : cases) {
    // The displays are filled first, so that their blanking can be seen.
    for (int id : c.blanked) form_.SetText(id, "x");
    // Typing even an empty text raises the flag; 406 blanks nothing.
    form_.Type(c.control, "");
    EXPECT_TRUE(bound_.Pending().*c.flag) << c.control;
    for (int id : c.blanked) EXPECT_EQ(Text(id), "") << c.control << " blanks " << id;
  }
}

TEST_F(BodyFormTest, ExtraChannelFitsAreStoredInSinglePrecision) {
  // Inputs for both extra-channel fits, which are then computed together.
  for (auto [id, text] : {std::pair{309, "2700"},
                          {310, "4200"},
                          {311, "6200"},
                          {314, "16325"},
                          {315, "9950"},
                          {317, "5000"}}) {
    form_.SetText(id, text);
  }
  bound_.Pending().ext_ohm_fit = true;
  bound_.Pending().ext_therm_fit = true;
  bound_.RecalcDerived();
  EXPECT_EQ(Text(319), "88.8649");
  EXPECT_EQ(Text(322), "0.982703");
  // Converting to float and back changes nothing only when the stored slope already has single
  // precision.
  EXPECT_EQ(body_.GetFloat32(b::ext_ohms_slope),
            static_cast<double>(static_cast<float>(body_.GetFloat32(b::ext_ohms_slope))));
  EXPECT_EQ(Text(330), "0.0012803");
  EXPECT_EQ(Text(340), "0.000236923");
  EXPECT_EQ(Text(336), "9.03041e-08");
}

TEST_F(BodyFormTest, ClearFormEmptiesTheFormButNotTheBodyBox) {
  // Every bound box, plus other texts and check boxes, is filled so that each clearing can be
  // seen.
  for (const EditBinding& binding : EditBindings()) form_.SetText(binding.control, "9");
  for (int id : {221, 218, 138, 182, 178, 213, 163, 231, 410, 520}) form_.SetText(id, "x");
  for (int id : {187, 224, 326, 270, 142, 169, 168, 201, 293}) form_.SetChecked(id, true);
  bound_.ClearForm(19200);

  // The body box 108 keeps its text.
  EXPECT_EQ(Text(108), "9");
  for (const EditBinding& binding : EditBindings()) {
    if (binding.control != 108) {
      EXPECT_EQ(Text(binding.control), "") << binding.control;
    }
  }
  for (int id : {221, 218, 138, 182, 178, 213, 163, 231, 410, 520}) EXPECT_EQ(Text(id), "") << id;
  // Some displays are reset to placeholder dashes rather than emptied.
  for (int id : {361, 343, 350}) EXPECT_EQ(Text(id), "---");
  for (int id : {436, 437, 435}) EXPECT_EQ(Text(id), "-");
  for (int id : {187, 224, 326, 270, 142, 169, 168, 201, 293, 320})
    EXPECT_FALSE(form_.Checked(id)) << id;
  // Clearing also disables these controls.
  for (int id : {414, 197, 404, 433}) EXPECT_FALSE(form_.Enabled(id)) << id;
  // 19200 baud: bridge layout.
  EXPECT_TRUE(form_.Visible(114));
  EXPECT_FALSE(form_.Visible(406));
  EXPECT_EQ(Text(1105), " Z");
  EXPECT_EQ(Text(102), "ohms");

  // At 57600 baud the gain layout is shown and 320 is checked.
  bound_.ClearForm(57600);
  EXPECT_TRUE(form_.Checked(320));
  EXPECT_FALSE(form_.Visible(114));
  EXPECT_TRUE(form_.Visible(406));
  EXPECT_EQ(Text(1105), " Gain");
  EXPECT_EQ(Text(102), "x");
}

TEST_F(BodyFormTest, LeavingTheBodyBoxClearsTheForm) {
  form_.SetText(116, "3");
  // Leaving 108 after typing clears every other box and keeps the typed number.
  form_.Type(108, "517");
  form_.LeaveField(108);
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(Text(116), "");
}

TEST_F(BodyFormTest, CcBoxSwitchesTheLayoutAndRescales) {
  form_.SetText(406, "22.2766");
  form_.SetText(116, "3");
  // Starting from the bridge layout makes the click switch to gain.
  bound_.SetGainLayout(false);
  form_.Click(320);
  EXPECT_TRUE(form_.Visible(406));
  EXPECT_EQ(Text(1105), " Gain");
  // The same inputs as the gain case of PressureScaleFromBridgeOrGain, so 22.2766 and 3 give 2963
  // again.
  EXPECT_EQ(Text(325), "2963");
  // Clicking again returns to the bridge layout.
  form_.Click(320);
  EXPECT_TRUE(form_.Visible(114));
  EXPECT_EQ(Text(325), "0");  // no bridge resistance typed: a zero scale
}

TEST_F(BodyFormTest, NullSettingsFillsTheFormAndRecomputes) {
  form_.SetText(108, "517");
  form_.SetText(1053, "13579");
  // 199 fills the form with the null values and logs one action, but keeps the body number and
  // PTT1.
  form_.Click(199);
  ASSERT_THAT(log_, ElementsAre("Reset to Null values"));
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(Text(1053), "13579");
  for (auto [id, text] : {std::pair{151, "27400"},
                          {152, "42200"},
                          {153, "61800"},
                          {309, "2740"},
                          {406, "22.2766"},
                          {114, "3000"},
                          {126, "2.0"},
                          {344, "4096"},
                          {371, "256"},
                          {216, "99"},
                          {141, "3600"},
                          {190, "120"},
                          {394, "4"},
                          {241, "8306"},
                          {240, ""},
                          {175, "auto"},
                          {283, "fox"},
                          {219, "qbfw:cyesdfotccx"},
                          {252, "test"},
                          {297, "16"}}) {
    EXPECT_EQ(Text(id), text) << id;
  }
  // Site-specific texts come from SiteDefaults rather than from fixed values.
  EXPECT_EQ(Text(312), defaults_.sms_number);
  EXPECT_EQ(Text(243), defaults_.ftp_server);
  EXPECT_EQ(Text(284), defaults_.apn);
  EXPECT_EQ(Text(282), defaults_.apn_user);
  for (int id : {326, 142, 168, 169, 201}) EXPECT_TRUE(form_.Checked(id)) << id;
  for (int id : {187, 224, 270, 293}) EXPECT_FALSE(form_.Checked(id)) << id;

  // Every derived value is recomputed from the null values (57600 baud: gain layout).
  EXPECT_TRUE(form_.Checked(320));
  // The derived displays are what the fits of the null readings give, and no pending flag is left.
  EXPECT_EQ(Text(325), "2963");
  EXPECT_EQ(Text(156), "1");
  EXPECT_LT(std::fabs(std::atof(Text(155).c_str())), 1e-9);
  EXPECT_EQ(Text(143), "0.00247855");
  EXPECT_EQ(Text(157), "7.20543e-07");
  EXPECT_EQ(Text(145), "1.69457e-06");
  EXPECT_EQ(Text(322), "1");
  EXPECT_EQ(Text(330), "0.00247855");
  EXPECT_FALSE(bound_.Pending().pressure || bound_.Pending().ohm_fit ||
               bound_.Pending().ext_ohm_fit || bound_.Pending().therm_fit ||
               bound_.Pending().ext_therm_fit);
}

TEST_F(BodyFormTest, NullSettingsBeforeFirmware141UsesWholeOhms) {
  // Firmware 120 and 19200 baud: whole ohms and the bridge layout.
  state_ = {120, 19200};
  form_.Click(199);
  // The null readings are a tenth of those for later firmware: 2740 instead of 27400.
  EXPECT_EQ(Text(151), "2740");
  EXPECT_EQ(Text(153), "6180");
  EXPECT_FALSE(form_.Checked(320));
  EXPECT_EQ(Text(325), "3960");  // bridge layout, 3000 ohms
  // The fit multiplies the stored readings by 0.1 whatever the firmware.
  EXPECT_EQ(Text(156), "10");
}

TEST_F(BodyFormTest, ProviderPresetsSetTheFourGsmControls) {
  // 290 and 289 each set the four GSM controls; 289 takes the APN and its user from SiteDefaults,
  // and neither preset logs anything.
  form_.Click(290);
  EXPECT_EQ(Text(175), "66128");
  EXPECT_EQ(Text(284), "vbwvkoujho");
  EXPECT_EQ(Text(283), "marble");
  EXPECT_EQ(Text(282), defaults_.other_apn_user);
  // other_apn_user is 8 characters long.
  EXPECT_EQ(Text(282).size(), 8u);
  form_.Click(289);
  EXPECT_EQ(Text(175), "auto");
  EXPECT_EQ(Text(284), defaults_.apn);
  EXPECT_EQ(Text(283), "fox");
  EXPECT_EQ(Text(282), defaults_.apn_user);
  EXPECT_TRUE(log_.empty());
}

TEST_F(BodyFormTest, LeavingAPttBoxShowsItsIdentityAndLogsIt) {
  struct Case {
    int box;
    const char* typed;
    int hex_box, owner_box;
    const char* hex;
    const char* owner;
    std::string log;
  };
  // " 100xyz" reads as 100, as ReadField would read it; 0 blanks both boxes; an unknown number
  // fills both boxes with question marks and logs kUnknownPtt as the owner.
  const Case cases[] = {
      {1053, "13579", 304, 221, "d42e3FF", "LAB1", "PTT1 changed to 13579 (LAB1)"},
      {111, " 100xyz", 110, 218, "01908FF", "OWNER", "PTT2 changed to 100 (OWNER)"},
      {1053, "0", 304, 221, "", "", "PTT1 changed to 0 ()"},
      {111, "777", 110, 218, "???????", "???????",
       "PTT2 changed to 777 (" + std::string(kUnknownPtt) + ")"},
  };
  for (const Case& c : cases) {
    log_.clear();
    form_.Type(c.box, c.typed);
    form_.LeaveField(c.box);
    EXPECT_EQ(Text(c.hex_box), c.hex) << c.typed;
    EXPECT_EQ(Text(c.owner_box), c.owner) << c.typed;
    EXPECT_THAT(log_, ElementsAre(c.log));
  }
  // The program's own value-set code counts as leaving the box.
  log_.clear();
  bound_.HandleCommand(1053, kValueSet, state_);
  EXPECT_EQ(log_.size(), 1u);
}

class RetrievedBodyTest : public BodyFormTest {
 protected:
  // Captures each mismatch along with the hex box's text at the moment of the warning (304 for
  // PTT1, 110 for PTT2), which shows that the warning comes before the correction.
  void Retrieve(std::uint16_t firmware) {
    bound_.ShowRetrievedBody(firmware, [this](const PttMismatch& m) {
      mismatches_.push_back(m);
      hex_when_warned_.push_back(Text(m.index == 0 ? 304 : 110));
    });
  }
  std::vector<PttMismatch> mismatches_;
  std::vector<std::string> hex_when_warned_;
};

TEST_F(RetrievedBodyTest, ShowsEveryFieldAndTheAirtestBoxes) {
  body_.PutU16(b::body_number, 517);
  body_.PutU32(b::ptt_decimal_0, 13579);
  body_.PutText(b::ptt_hex_0, "D42E3ff");  // letter case does not matter
  body_.PutU16(b::acc_x_zero, 4096);
  body_.PutText(b::gprs_apn, "internet");
  body_.PutU8(b::potting, 1);
  // 0x14 sets bits 2 and 4, which checks 168 and 293; 326 follows potting.
  body_.PutU16(b::airtest_flags, 0x14);
  Retrieve(150);
  EXPECT_TRUE(mismatches_.empty());
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(Text(1053), "13579");
  EXPECT_EQ(Text(221), "LAB1");
  // An unset PTT2 is shown as 0.
  EXPECT_EQ(Text(111), "0");
  EXPECT_EQ(Text(344), "4096");
  EXPECT_EQ(Text(284), "internet");
  EXPECT_TRUE(form_.Checked(326));
  EXPECT_TRUE(form_.Checked(168));
  EXPECT_TRUE(form_.Checked(293));
  for (int id : {142, 169, 201}) EXPECT_FALSE(form_.Checked(id)) << id;
  EXPECT_THAT(bound_.AirtestFlags(), ElementsAre(0, 0, 1, 0, 1));
}

TEST_F(RetrievedBodyTest, WarnsAboutAPttThatDoesNotMatchTheRegister) {
  // PTT 100 is in the list but with another hex identity, and 555 is not in it at all: both warn,
  // in PTT order.
  body_.PutU32(b::ptt_decimal_0, 100);
  body_.PutText(b::ptt_hex_0, "ABCDEFF");
  body_.PutU32(b::ptt_decimal_1, 555);
  body_.PutText(b::ptt_hex_1, "");
  Retrieve(150);
  ASSERT_EQ(mismatches_.size(), 2u);
  EXPECT_EQ(mismatches_[0].message,
            "Unknown PTT number.  Check that this PTT is in the file ptt_list.ini");
  EXPECT_EQ(mismatches_[0].caption, "PTT 100");
  EXPECT_EQ(mismatches_[0].log_text, "PTT 100 failed check");
  EXPECT_EQ(hex_when_warned_[0], "ABCDEFF");  // corrected after the warning
  EXPECT_EQ(Text(304), "01908FF");
  EXPECT_EQ(Text(221), "OWNER");
  EXPECT_EQ(mismatches_[1].caption, "PTT 555");
  EXPECT_EQ(Text(110), "???????");
  EXPECT_EQ(Text(218), "???????");
}

TEST_F(RetrievedBodyTest, OldFirmwareAlwaysShowsTheBridgeLayout) {
  body_.PutU8(b::cc_mode, 1);
  body_.PutU16(b::bridge_resistance, 3000);
  body_.PutFloat32(b::keller_gain, 22.2766);
  // Firmware 80 shows the bridge layout whatever cc_mode says, while both inputs are still filled;
  // reading the form then stores cc_mode 0.
  Retrieve(80);
  EXPECT_FALSE(form_.Checked(320));
  EXPECT_TRUE(form_.Visible(114));
  EXPECT_FALSE(form_.Visible(406));
  EXPECT_EQ(Text(1105), "Bridge Z");
  EXPECT_EQ(Text(102), "ohms");
  EXPECT_EQ(Text(114), "3000");
  EXPECT_EQ(Text(406), "22.2766");
  bound_.ReadFormIntoBody();
  EXPECT_EQ(body_.GetU8(b::cc_mode), 0);

  body_.PutU8(b::cc_mode, 1);
  // At firmware 95 the stored cc_mode selects the gain layout.
  Retrieve(95);
  EXPECT_TRUE(form_.Checked(320));
  EXPECT_EQ(Text(1105), "  Gain");
  EXPECT_EQ(Text(102), "x");
  EXPECT_TRUE(form_.Visible(406));
}

TEST_F(BodyFormTest, StoreReadsTheWholeFormIntoTheBody) {
  // 19200 baud clears the form to the bridge layout.
  bound_.ClearForm(19200);
  form_.SetText(108, "258");
  form_.SetText(1053, "13579");
  form_.SetText(304, "d42e3FF");
  form_.SetText(335, "12");
  form_.SetText(283, "secret");
  form_.SetChecked(168, true);
  form_.SetChecked(293, true);
  form_.SetChecked(270, true);
  body_.PutU16(b::ptt_short_0, 4711);
  bound_.ReadFormIntoBody();
  const std::uint8_t* bytes = body_.data();
  // 258 is 0x0102, stored big-endian at bytes 6 and 7; bytes 334 and 335 hold 0x0014, the value
  // the boxes 168 and 293 give.
  EXPECT_THAT(std::vector<std::uint8_t>(bytes + 6, bytes + 8), ElementsAre(0x01, 0x02));
  EXPECT_THAT(std::vector<std::uint8_t>(bytes + 334, bytes + 336), ElementsAre(0x00, 0x14));
  EXPECT_EQ(body_.GetU32(b::ptt_decimal_0), 13579u);
  EXPECT_EQ(body_.GetText(b::ptt_hex_0), "d42e3FF");
  EXPECT_EQ(body_.GetText(b::gprs_pass), "secret");
  EXPECT_EQ(body_.GetU8(b::setup_flag), 1);
  // Only PTT1 is filled, so n_ptts becomes 1, and ptt_short_0 is cleared to 0 though it was 4711.
  EXPECT_EQ(body_.GetU8(b::n_ptts), 1);
  EXPECT_EQ(body_.GetU16(b::ptt_short_0), 0);
  EXPECT_EQ(body_.GetU8(b::ctdcalib_enabled), 1);
}

TEST_F(BodyFormTest, ClaimsExactlyTheFormsOwnCommands) {
  for (int id : {289, 290, 199, 320, 114, 116, 406, 151, 152,  153, 158,
                 159, 161, 309, 310, 311, 314, 315, 317, 1053, 111}) {
    // The form claims its own commands; true means it handled the command.
    EXPECT_TRUE(bound_.HandleCommand(id, kKillFocus, state_)) << id;
  }
  for (int id : {1051, 1050, 125, 108, 187, 374, 433, 143}) {
    // The other commands are clicked and not claimed, so they are left to the main window.
    EXPECT_FALSE(bound_.HandleCommand(id, kClicked, state_)) << id;
  }
}

// Records the suspend count whenever the form is read.
class WatchedForm : public HeadlessForm {
 public:
  // Keeps a reference to the counter, so each entry of seen is the counter's value at the moment
  // of that read.
  explicit WatchedForm(const int& count) : HeadlessForm(MainFormTemplate()), count_(count) {}
  std::string Text(int id) const override {
    seen.push_back(count_);
    return HeadlessForm::Text(id);
  }
  mutable std::vector<int> seen;

 private:
  const int& count_;
};

TEST(RecalcDerivedTest, HoldsTheMonitorOffWhileItReadsTheForm) {
  int suspend = 0;
  WatchedForm form(suspend);
  BodyRecord body;
  PttList ptts;
  SiteDefaults defaults;
  // No command handler is set here, so any raise of the counter has to come from RecalcDerived
  // itself.
  BodyForm bound(form, body, ptts, defaults, suspend);
  // All five flags are pending, so every recompute reads the form.
  bound.Pending() = {true, true, true, true, true};
  bound.RecalcDerived();
  ASSERT_FALSE(form.seen.empty());
  for (int count : form.seen) EXPECT_EQ(count, 1);
  EXPECT_EQ(suspend, 0);
}

TEST(PackAirtestFlagsTest, OneBitPerFlag) {
  // Flag i sets bit i: {0, 0, 1, 0, 1} gives 4 + 16 = 0x14.
  EXPECT_EQ(PackAirtestFlags({0, 0, 1, 0, 1}), 0x14);
  EXPECT_EQ(PackAirtestFlags({1, 1, 1, 1, 1}), 0x1F);
  EXPECT_EQ(PackAirtestFlags({0, 0, 0, 0, 0}), 0);
}

}  // namespace
}  // namespace morvane
