/*
 * Turns the party's quantities into percentages, the percentages into bands, and weighted bands
 * into one verdict with its animation. The percentages stay in s_statusLevels, and rowValue reads
 * them from there, so computePercentages has to run before the status block is drawn.
 * updateStatusLevels does that and also adds to the score tally, while createJournalStatus
 * refreshes the percentages alone. Drawing goes from drawStatusPage through rowValue to
 * drawStatusRow and changes none of these results.
 */
#include "game/screens/StatusLevels.h"

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

StatusLevelsStatics StatusLevels_statics;
TV_STATIC_RUN(ClassId::cGame, StatusLevels_statics, &StatusLevelsStatics::s_statusPlayer);

namespace {

using G = cGame;
using GS = cGame::GameState;
using namespace screen_parts;

constexpr int32_t kTitleFont = 2;
constexpr int32_t kTitlePalette = 1;
constexpr int32_t kTitleY = 35;
constexpr int32_t kRowFont = 0;
constexpr int32_t kRowPalette = 0;
constexpr int32_t kPlateDx = 100;
constexpr int32_t kJournalBlockY = 157;
constexpr int32_t kEvenChance = 3;
constexpr int32_t kLost = 2;
constexpr int32_t kPaceLateDays = 40;  // a leg may run legLength / 40 days late
constexpr int32_t kVerdictAnim[] = {2, 0, 1};  // by band: bad, medium, good

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// The value the HUD shows of status word w.
int32_t shown(int32_t w) {
    IntArray* row = Panels::statusRow(w);
    return row != nullptr ? row->data()[Panels::SHOWN] : 0;
}

// Word 0 of the current location's leg row.
int32_t legLength() {
    // Gives 0 when the row is missing, and paceBand then finds any leg of 0 or more days very
    // late.
    ObjectArray* legs = G::s_legs;
    const int32_t l = word(GS::CURRENT_LOCATION);
    if (!filled(legs) || l < 0 || l >= legs->m_length) return 0;
    auto* row = static_cast<ShortArray*>(legs->data()[l]);
    return filled(row) && row->m_classId == ClassId::ShortArray && row->m_length > 0 ? row->data()[0] : 0;
}

// Element 2 of row 1 of the speed bands: the pace verdict's divisor.
int32_t paceDivisor() {
    ObjectArray* bands = G::s_speedBands;
    if (!filled(bands) || bands->m_length < 2) return 0;
    auto* row = static_cast<ByteArray*>(bands->data()[1]);
    return filled(row) && row->m_classId == ClassId::ByteArray && row->m_length > 2 ? row->data()[2] : 0;
}

int32_t bandText(int32_t band) {
    return band == StatusLevels::BAND_GOOD     ? StatusLevels::TEXT_GOOD
           : band == StatusLevels::BAND_MEDIUM ? StatusLevels::TEXT_MEDIUM
                                               : StatusLevels::TEXT_BAD;
}

int32_t membersLeft() {
    int32_t n = 0;
    // Each comparison adds 1 for a member whose state is not kLost.
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) n += word(GS::MEMBER_STATE + m) != kLost;
    return n;
}

}  // namespace

int32_t StatusLevels::band(int32_t percent) {
    return percent >= 67 ? BAND_GOOD : percent >= 34 ? BAND_MEDIUM : BAND_BAD;
}

// With length 400 and divisor 20, onTime is 20 and the margin is 400 / 40 = 10: days up to 19 are
// on time, 20 to 29 late, 30 and more very late.
int32_t StatusLevels::paceBand(int32_t legDays, int32_t legLength, int32_t divisor) {
    const int32_t onTime = divide(legLength, divisor);
    if (legDays < onTime) return PACE_ON_TIME;
    if (legDays < legLength / kPaceLateDays + onTime) return PACE_LATE;
    return PACE_VERY_LATE;
}

int32_t StatusLevels::verdict(int32_t good, int32_t medium, int32_t bad) {
    // Bad has to beat both others outright. Good 2, medium 3, bad 3 falls through to the next test
    // and gives medium; good 4, medium 0, bad 4 gives good.
    if (bad > medium && bad > good) return BAND_BAD;
    if (medium > good && medium >= bad) return BAND_MEDIUM;
    return BAND_GOOD;
}

void StatusLevels::computePercentages() {
    // Capacity grows with its level: level 0 is 3 * 50 = 150 and level 1 is 200. A shown stock of
    // 75 at level 0 is 50 percent, a medium band. Condition starts at 150 too but gains only 25 a
    // level.
    s_statusLevels[STOCK] = percentOf(shown(GS::STOCK_SHOWN), (word(GS::STOCK_CAP_LEVEL) + 3) * 50);
    s_statusLevels[RESERVE] = percentOf(shown(GS::TRAVEL_RESERVE), (word(GS::RESERVE_CAP_LEVEL) + 3) * 50);
    s_statusLevels[CONDITION] = percentOf(shown(GS::CONDITION), (word(GS::CONDITION_CAP_LEVEL) + 6) * 25);
}

// Not repeatable without effect, since each call raises a score word and makes a new player.
// Example: stock 80 adds 1 to good, reserve 20 adds 2 to bad, condition 50 adds 2 to medium and an
// on-time pace adds 2 to good. The tallies are good 3, medium 2, bad 2, so the verdict is good.
void StatusLevels::updateStatusLevels() {
    computePercentages();
    int32_t tally[3] = {0, 0, 0};  // by band
    constexpr int32_t kQuantityWeight[3] = {2, 1, 1};  // bad, medium, good of stock and reserve
    constexpr int32_t kConditionWeight[3] = {3, 2, 2};
    for (int32_t q : {STOCK, RESERVE}) tally[band(s_statusLevels[q])] += kQuantityWeight[band(s_statusLevels[q])];
    tally[band(s_statusLevels[CONDITION])] += kConditionWeight[band(s_statusLevels[CONDITION])];

    // Each pace band counts for the verdict band of the same number.
    s_statusPace = paceBand(word(GS::LEG_DAYS), legLength(), paceDivisor());
    tally[s_statusPace] += s_statusPace == PACE_VERY_LATE ? 3 : 2;

    const int32_t result = verdict(tally[BAND_GOOD], tally[BAND_MEDIUM], tally[BAND_BAD]);
    // The score words run from good to bad, opposite to the band numbers: good is offset 0, medium
    // 1, bad 2. If the state lacks the word, the increment lands in the scratch word and is lost.
    ++wordRef(GS::SCORE_TALLY + (BAND_GOOD - result));
    s_statusPlayer = newObject<TNLibPlayer>(G::spriteAt(VERDICT_SLOT), G::s_screenWidth / 2, VERDICT_Y);
    if (s_statusPlayer != nullptr) s_statusPlayer->setAnim(kVerdictAnim[result], -1);
}

// Leaves the verdict and the score tally alone, so opening the journal page does not count towards
// the score.
void StatusLevels::createJournalStatus() { computePercentages(); }

void StatusLevels::updateJournalStatus(int32_t msg) {
    if (G::isSoftKeyTapped(2) || G::isKeyReleased(G::GameKey::SOFT_RIGHT))
        G::sendMessage(G::MessageCode::CLOSE, G::messageWord(msg, G::Message::target), 0);
}

void StatusLevels::paintJournalStatus(int32_t) {
    drawText(kTitleFont, kTitlePalette, text(TEXT_JOURNAL_TITLE), UIINGAME::s_journalX, kTitleY, CENTRED);
    drawStatusPage(kJournalBlockY);
}

String* StatusLevels::rowValue(int32_t row) {
    switch (row) {
        // The leg's distance is in 8.8 form and the total in whole units: 120 done and 2688 on the
        // leg give 120 + 10 = 130.
        case 0: return number(word(GS::DISTANCE_DONE) + (word(GS::LEG_DISTANCE) >> 8));
        case 1: return number(word(GS::DAYS_ELAPSED));
        case 2: return text(bandText(band(s_statusLevels[STOCK])));
        case 3: {
            const int32_t rate = word(GS::CONSUMPTION_RATE);
            // The rate shares the numbering of the bands, so 0 reads as bad and 2 as good; any
            // other rate leaves the value blank.
            return rate >= 0 && rate <= 2 ? text(bandText(rate)) : empty();
        }
        case 4:
            // An affliction hides the condition's band, however high the percentage is.
            if (G::isAnyMemberAfflicted()) return text(TEXT_AFFLICTED);
            // Needs the three condition texts to have consecutive ids in band order: 9114 bad,
            // 9115 medium, 9116 good.
            return text(TEXT_CONDITION_BAD + band(s_statusLevels[CONDITION]));
        case 5: return text(bandText(band(s_statusLevels[RESERVE])));
        case 6: return join(number(membersLeft()), getStringConstant(STR_PARTY_SUFFIX));
        case 7: {
            // Measured from the even chance: a bonus of 1 and a level of 1280 (5 in 8.8) give 6 -
            // 3 = 3, shown as above even.
            const int32_t k = word(GS::CHANCE_BONUS) + (word(GS::CHANCE_LEVEL) >> 8) - kEvenChance;
            if (k == 0) return text(TEXT_CHANCE_EVEN);
            if (k > 0) return join(text(TEXT_CHANCE_ABOVE), getStringConstant(STR_ABOVE_SEPARATOR), number(k));
            // k is negative here, and number writes its minus sign.
            return join(text(TEXT_CHANCE_BELOW), getStringConstant(STR_BELOW_SEPARATOR), number(k));
        }
        default: return empty();
    }
}

int32_t StatusLevels::drawStatusPage(int32_t y) {
    // The order must match the case numbers in rowValue, or labels and values part company.
    static constexpr int32_t kLabels[ROWS] = {TEXT_DISTANCE, TEXT_DAYS,    TEXT_STOCK, TEXT_RATIONS,
                                              TEXT_CONDITION, TEXT_RESERVE, TEXT_PARTY, TEXT_CHANCE};
    // Set once for the block, because drawStatusRow draws with whatever palette the font holds.
    if (ASprite* f = font(kRowFont)) f->setCurrentPalette(kRowPalette);
    for (int32_t row = 0; row < ROWS; ++row)
        drawStatusRow(text(kLabels[row]), rowValue(row), G::s_screenWidth / 2, y + ROW_PITCH * row);
    return y + ROW_PITCH * ROWS;
}

void StatusLevels::drawStatusRow(String* label, String* value, int32_t x, int32_t y) {
    ASprite* f = font(kRowFont);
    if (f != nullptr && label != nullptr) f->drawString(G::s_graphics, label, nullptr, x, y, VCENTER | RIGHT, true);
    // The plate goes down before the value, which would otherwise be covered. It is drawn even
    // when the font is not loaded.
    paintFrame(SLOT_PARCHMENT, PLATE_FRAME, x + kPlateDx, y);
    if (f != nullptr && value != nullptr) f->drawString(G::s_graphics, value, nullptr, x + kPlateDx, y, CENTRED, true);
}
