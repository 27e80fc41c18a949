// The promoted items and their links: the header's entries and name lists
// joined with the application properties that carry the links.
#include <cstdint>

#include "game/online/PomarqModule.h"
#include "game/online/PromotionFormat.h"
#include "game/shell/Pomarq.h"
#include "log/DebugPrintf.h"
#include "platform/shell/MIDlet.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace pf = promoformat;

namespace {

using P = PomarqModule;

// String-pool entries: property names, keys, separators and special values.
constexpr int32_t kEmpty = 14;
constexpr int32_t kDisabling = 58;       // upper case
constexpr int32_t kRejectedAnyCase = 59;
constexpr int32_t kRejectedExact = 60;   // also the counter's padding digit
constexpr int32_t kSeparator = 61;
constexpr int32_t kItemEnd = 62;
constexpr int32_t kBaseSwitchKey = 63;
constexpr int32_t kPlaceholder = 64;
constexpr int32_t kCounterSuffix = 66;
constexpr int32_t kBaseSuffix = 67;
constexpr int32_t kKeyedLinks = 68;
constexpr int32_t kHomeName = 70;
constexpr int32_t kTemplate = 76;
constexpr int32_t kTrackingMarker = 77;
constexpr int32_t kEntryLinks = 78;
constexpr int32_t kBaseLinkProperty = 79;
constexpr int32_t kNoticeProperty = 80;
constexpr int32_t kKeyedKey = 81;
constexpr int32_t kList0Links = 83;
constexpr int32_t kList1Links = 84;
constexpr int32_t kHomeSuffix = 85;
constexpr int32_t kLanguageMarker = 94;
// The sum of the three flags below, 1 + 2 + 4, so passing it to isValidValue switches on each of
// its tests.
constexpr int32_t kAllChecks = 7;
constexpr int32_t kNotEmpty = 1, kNotDisabling = 2, kNotRejected = 4;
constexpr int32_t kFirstNameOffset = 14;  // name 0 of list 0 is text b + 14
constexpr int32_t kLanguageCodeLength = 2;

String* pool(int32_t entry) { return getStringConstant(entry); }

// Yields the kEmpty pool entry both when there is no MIDlet and when the property is missing,
// which lets loadResource call trim() on the result without a null test of its own.
String* property(int32_t entry) {
    if (P::s_midlet == nullptr) return pool(kEmpty);
    String* value = P::s_midlet->getAppProperty(pool(entry));
    return value != nullptr ? value : pool(kEmpty);
}

bool isEmpty(String* s) { return s == nullptr || s->length() == 0; }

String* concat(String* a, String* b) { return a != nullptr ? a->concat(b) : b; }

// Null stands for a missing array, an index out of range or an unfilled slot; lengthOf then turns
// that null into 0, so callers need no separate check.
ObjectArray* stringsAt(ObjectArray* lists, int32_t n) {
    return lists != nullptr && n >= 0 && n < lists->m_length ? static_cast<ObjectArray*>(lists->data()[n]) : nullptr;
}

int32_t lengthOf(ObjectArray* a) { return a != nullptr ? a->m_length : 0; }

// The next short text of the header.
String* readText(ByteArray* chunk) {
    ByteArray* bytes = P::readBytes(chunk);
    return bytes != nullptr ? newObject<String>(bytes, 0, bytes->m_length) : nullptr;
}

// The header's fields and the entry keys; false when it is damaged or
// incomplete.
bool readHeader(ObjectArray*& keys) {
    // The order of the reads below is the layout of the header chunk, and they share the position
    // in s_readPos. Adding, dropping or moving one shifts each field after it.
    ByteArray* chunk = P::readChunk(pf::kChunkHeader);
    if (chunk == nullptr) return false;
    P::s_readPos = 0;
    // Only the sign of this first number matters: a negative result counts as a failed read, and
    // any other value is dropped.
    if (P::readShort(chunk) < 0) return false;
    P::s_label = readText(chunk);
    P::s_languages = P::readStringArray(chunk);
    keys = P::readStringArray(chunk);
    ObjectArray* lists = newObjectArray(pf::kNameLists);
    P::s_listNames = lists;
    for (int32_t l = 0; lists != nullptr && l < pf::kNameLists; ++l) lists->data()[l] = P::readStringArray(chunk);
    const int32_t style = P::readShort(chunk);
    P::s_dataKind = readText(chunk);
    // Failures of the reads above are gathered here, before s_dataKind and keys are dereferenced.
    // The pending exception is tested too, so a read that raised one makes the header count as
    // damaged.
    if (P::s_label == nullptr || P::s_languages == nullptr || keys == nullptr || lists == nullptr || style < 0 ||
        P::s_dataKind == nullptr || getPendingException() != nullptr) {
        return false;
    }
    for (int32_t l = 0; l < pf::kNameLists; ++l) {
        if (lists->data()[l] == nullptr) return false;
    }
    P::s_altStyle = uint32_t(style) == pf::kAlternateStyle;
    // The difference between the two record sizes for the one data kind that matches the pool
    // entry, and 0 for every other kind.
    P::s_glyphExtra = P::s_dataKind->equals(pool(pf::kPoolSixByteKind)) ? pf::kSixByteRecord - pf::kFourByteRecord : 0;
    // Needs s_listNames to be filled already, because assignTextIds reads the name lists from
    // there and not from a parameter.
    P::assignTextIds(keys);
    P::s_entryCount = keys->m_length;
    return true;
}

}  // namespace

// Gives the names of both lists consecutive text ids behind those of the entries. With 5 keys and
// lists of 3 and 1 names, s_textBase is 4 + 4 = 8, list 0 gets ids 22 to 24 and list 1 gets id 25.
// Zero keys and one key both give a base of 4.
void PomarqModule::assignTextIds(ObjectArray* entryKeys) {
    const int32_t n = lengthOf(entryKeys);
    s_textBase = (n > 1 ? n - 1 : 0) + 4;
    int32_t next = s_textBase + kFirstNameOffset;
    for (int32_t l = 0; l < 2; ++l) {
        const int32_t length = lengthOf(stringsAt(s_listNames, l));
        PomarqModule_statics.s_firstNameId[l] = next;
        // An empty list still takes up one id, just like a list of one name, so the first id of
        // the next list is the same in both cases.
        PomarqModule_statics.s_lastNameId[l] = next + (length >= 2 ? length - 1 : 0);
        next = PomarqModule_statics.s_lastNameId[l] + 1;
    }
}

// Null passes only when kNotEmpty is not asked for. Trimming and upper-casing serve the comparison
// alone; the caller goes on using its value unchanged.
bool PomarqModule::isValidValue(String* value, int32_t flags) {
    if (value == nullptr) return (flags & kNotEmpty) == 0;
    String* v = value->trim();
    if (v == nullptr) return false;
    if ((flags & kNotEmpty) != 0 && v->length() == 0) return false;
    String* upper = v->toUpperCase();
    if (upper == nullptr) return false;
    if ((flags & kNotDisabling) != 0 && upper->equals(pool(kDisabling))) return false;
    if ((flags & kNotRejected) != 0 && (upper->equals(pool(kRejectedAnyCase)) || upper->equals(pool(kRejectedExact)))) {
        return false;
    }
    return true;
}

// Finds the key followed by the separator in a property that holds many items, and builds a link
// from the value behind it. A key that is not found, a rejected value or an empty template gives
// the kEmpty entry, which callers then pass to isValidValue.
String* PomarqModule::lookupValue(String* list, String* key, String* linkTemplate) {
    String* empty = pool(kEmpty);
    if (list == nullptr || key == nullptr || linkTemplate == nullptr) return empty;
    String* separator = pool(kSeparator);
    String* keyed = concat(key, separator);
    const int32_t at = keyed != nullptr ? list->indexOf(keyed) : -1;
    String* t = linkTemplate->trim();
    if (at < 0 || t == nullptr || t->length() == 0) return empty;
    // The 1 is for the separator, which must therefore be a single character. A key of 3
    // characters found at 10 has its value starting at 14.
    const int32_t start = at + key->length() + 1;
    int32_t end = list->indexOf(pool(kItemEnd), start);
    // The last item may lack its end mark; its value then runs to the end of the property.
    if (end < 0) end = list->length();
    String* raw = list->substring(start, end);
    String* value = raw != nullptr ? raw->trim() : nullptr;
    if (isEmpty(value) || value->equals(pool(kRejectedExact))) return empty;
    String* upper = value->toUpperCase();
    if (upper == nullptr || upper->equals(pool(kRejectedAnyCase))) return empty;
    // Returned bare instead of being put into the template, so that the kNotDisabling test in
    // isValidValue can still recognise it.
    if (upper->equals(pool(kDisabling))) return value;
    // This key is a switch and not part of a link: loadResource only tests the value returned here
    // and stores s_baseLink as the link.
    if (key->equals(pool(kBaseSwitchKey))) return value;
    String* placeholder = pool(kPlaceholder);
    const int32_t p = placeholder != nullptr && placeholder->length() > 0 ? t->indexOf(placeholder) : -1;
    // A template without the placeholder is itself the link, and the value found has merely
    // switched it on.
    if (p < 0) return t;
    // Only the first placeholder is replaced. If it is 2 characters long and stands at 20, the
    // result is characters 0 to 19, the value, then everything from 22 on.
    return concat(concat(t->substring(0, p), value), t->substring(p + placeholder->length()));
}

// Stores and enables one item if its property yields a valid value, and otherwise leaves the item
// untouched. Only s_itemEnabled is tested for null, because loadResource gives up unless all the
// item arrays were allocated. s_keyedItem and s_tracking must be set beforehand.
void PomarqModule::setItemLink(int32_t item, String* key, int32_t flags, int32_t propertyEntry, String* linkTemplate) {
    String* value = lookupValue(property(propertyEntry), key, linkTemplate);
    if (!isValidValue(value, flags) || s_itemEnabled == nullptr || item < 0 || item >= s_itemCount) return;
    s_itemEnabled->data()[item] = true;
    if (item != s_keyedItem) {
        // Counts accepted links, not entries, so a skipped entry leaves no gap in the numbering.
        // When tracking, the third accepted link ends in the suffix, one padding digit and 3,
        // while the twelfth ends in the suffix and 12.
        ++s_linkCounter;
        s_itemKind->data()[item] = ITEM_KIND_ENTRY;
        if (s_tracking) {
            value = concat(value, pool(kCounterSuffix));
            if (s_linkCounter < 10) value = concat(value, pool(kRejectedExact));
            value = concat(value, String::valueOf(s_linkCounter));
        }
    }
    s_itemLinks->data()[item] = value;
}

// Packs the usable links of one name list to the front. For 4 names with lastTextId 25, of which
// only names 0 and 2 have links, nameIndex starts with 0, 2, textIds holds 22, -1, 24, -1 and the
// list length becomes 2.
void PomarqModule::loadCategory(int32_t list, ObjectArray* names, int32_t item, int32_t lastTextId,
                                int32_t propertyEntry) {
    if (s_altStyle) return;
    const int32_t length = lengthOf(names);
    ObjectArray* links = newObjectArray(length);
    IntArray* nameIndex = newIntArray(length);
    IntArray* textIds = newIntArray(length);
    if (links == nullptr || nameIndex == nullptr || textIds == nullptr) return;
    s_listLinks->data()[list] = links;
    s_listNameIndex->data()[list] = nameIndex;
    s_listTextIds->data()[list] = textIds;
    // A text id of -1 marks a name without a link. This array is indexed by name, while links and
    // nameIndex are indexed by the packed position k.
    for (int32_t i = 0; i < length; ++i) textIds->data()[i] = -1;
    String* linksProperty = property(propertyEntry);
    int32_t k = 0;
    for (int32_t i = 0; i < length; ++i) {
        auto* name = static_cast<String*>(names->data()[i]);
        String* value;
        // The last name of a list is special: its link comes from the kKeyedLinks property with
        // the base link as template. The names before it use the list's own property, except the
        // home name, which takes the base link directly.
        if (i + 1 < length) {
            value = name != nullptr && name->equals(pool(kHomeName)) ? s_baseLink
                                                                     : lookupValue(linksProperty, name, s_linkTemplate);
        } else if (!isEmpty(s_baseLink)) {
            value = lookupValue(property(kKeyedLinks), name,
                                s_tracking ? concat(s_baseLink, pool(kBaseSuffix)) : s_baseLink);
        } else {
            value = pool(kEmpty);
        }
        if (!isValidValue(value, kAllChecks)) continue;
        links->data()[k] = value;
        nameIndex->data()[k] = i;
        textIds->data()[i] = lastTextId - (length - 1 - i);
        ++k;
    }
    // Without a single valid link the list's item is not enabled, so isItemEnabled and
    // firstEnabledItem pass over it.
    if (k > 0) {
        s_itemEnabled->data()[item] = true;
        s_listLength->data()[list] = k;
    }
}

// Counts enabled items of every kind, not just entries; loadResource derives the availability of
// the whole promotion from the result.
int32_t PomarqModule::countNewEntries() {
    int32_t count = 0;
    for (int32_t i = 0; s_itemEnabled != nullptr && i < s_itemEnabled->m_length; ++i) count += s_itemEnabled->data()[i] ? 1 : 0;
    return count;
}

bool PomarqModule::isItemEnabled(int32_t item) {
    return s_itemEnabled != nullptr && item >= 0 && item < s_itemEnabled->m_length && s_itemEnabled->data()[item];
}

int32_t PomarqModule::firstEnabledItem() {
    for (int32_t i = 0; i < s_itemCount; ++i) {
        if (isItemEnabled(i)) return i;
    }
    return -1;
}

// Maps an item to its page stage: all entries share stage 4 and are recognised by their kind,
// while the other items are told apart by index. An item that matches nothing gives -1.
int32_t PomarqModule::pageStageOfItem(int32_t item) {
    if (s_itemKind != nullptr && item >= 0 && item < s_itemKind->m_length && s_itemKind->data()[item] == ITEM_KIND_ENTRY) {
        return 4;
    }
    if (item == s_keyedItem) return 5;
    if (item == s_listItem) return 6;
    if (item == s_listItem + 1) return 7;
    if (item == s_baseLinkItem) return 8;
    if (item == s_altItem) return s_altStage;
    return -1;
}

void PomarqModule::loadResource() {
    if (!openDataFile()) {
        Pomarq::s_isAvailable = false;
        return;
    }
    ObjectArray* keys = nullptr;
    const bool read = readHeader(keys);
    // Closed before the result is looked at, so that a damaged header does not leave the data file
    // open.
    closeDataFile();
    if (!read || keys == nullptr) {
        DebugPrintf("Pomarq.loadResource: the header of the promotion data is damaged; no promotion");
        Pomarq::s_isAvailable = false;
        return;
    }
    if (s_languages->m_length == 0) {
        DebugPrintf("Pomarq.loadResource: the promotion data holds no language; no promotion");
        Pomarq::s_isAvailable = false;
        return;
    }
    const int32_t n = keys->m_length;
    // Items are laid out as entries, keyed item, two lists, base link and, in the alternate style
    // only, one more. With 6 keys these are 0 to 5, 6, 7 and 8, 9 and 10, so the count is 10 or
    // 11.
    s_itemCount = n + 4 + (s_altStyle ? 1 : 0);
    s_altStage = s_altStyle ? 9 : -2;
    s_closeStage = s_altStyle ? 10 : 9;
    s_itemLinks = newObjectArray(s_itemCount);
    s_itemEnabled = newBoolArray(s_itemCount);
    s_itemKind = newIntArray(s_itemCount);
    s_listLinks = newObjectArray(pf::kNameLists);
    s_listNameIndex = newObjectArray(pf::kNameLists);
    s_listTextIds = newObjectArray(pf::kNameLists);
    s_listLength = newIntArray(pf::kNameLists);
    if (s_itemLinks == nullptr || s_itemEnabled == nullptr || s_itemKind == nullptr || s_listLinks == nullptr ||
        s_listNameIndex == nullptr || s_listTextIds == nullptr || s_listLength == nullptr) {
        Pomarq::s_isAvailable = false;
        return;
    }
    // These indices must be set before any link is stored, since setItemLink compares against
    // s_keyedItem to decide on numbering and kind.
    s_keyedItem = n;
    s_listItem = n + 1;
    s_baseLinkItem = n + 3;
    s_altItem = n + 4;

    String* linkTemplate = property(kTemplate)->trim();
    s_linkTemplate = linkTemplate != nullptr ? linkTemplate : pool(kEmpty);
    s_tracking = s_linkTemplate->indexOf(pool(kTrackingMarker)) >= 0;
    for (int32_t i = 0; i < n; ++i) {
        setItemLink(i, static_cast<String*>(keys->data()[i]), kAllChecks, kEntryLinks, s_linkTemplate);
    }
    String* base = property(kBaseLinkProperty)->trim();
    // A base link that fails the checks leaves s_baseLink as it was; the steps below test
    // s_baseLink again before they use it.
    if (isValidValue(base, kAllChecks)) s_baseLink = base;
    s_notice = property(kNoticeProperty);
    String* baseWithSuffix = s_tracking ? concat(s_baseLink, pool(kBaseSuffix)) : s_baseLink;
    if (!s_altStyle && isValidValue(s_baseLink, kAllChecks)) {
        setItemLink(n, pool(kKeyedKey), kAllChecks, kKeyedLinks, baseWithSuffix);
    }
    loadCategory(0, stringsAt(s_listNames, 0), n + 1, PomarqModule_statics.s_lastNameId[0], kList0Links);
    loadCategory(1, stringsAt(s_listNames, 1), n + 2, PomarqModule_statics.s_lastNameId[1], kList1Links);
    // The base link serves as template here only because lookupValue returns nothing for an empty
    // one, so the switch has no effect without a base link.
    if (!s_altStyle && isValidValue(lookupValue(property(kKeyedLinks), pool(kBaseSwitchKey), s_baseLink), kAllChecks)) {
        s_itemLinks->data()[s_baseLinkItem] = s_baseLink;
        s_itemEnabled->data()[s_baseLinkItem] = isValidValue(s_baseLink, kAllChecks);
        if (s_itemEnabled->data()[s_baseLinkItem] && s_tracking) {
            s_itemLinks->data()[s_baseLinkItem] = concat(s_baseLink, pool(kHomeSuffix));
        }
    }
    // In the alternate style the keyed item, both lists and the plain base link item are all
    // skipped, so only the entries and this item can be enabled.
    if (s_altStyle && isValidValue(s_baseLink, kAllChecks)) {
        s_itemLinks->data()[s_altItem] = s_baseLink;
        s_itemEnabled->data()[s_altItem] = true;
    }
    // Has to follow every step that enables an item, because the count is not updated afterwards
    // in this method.
    s_enabledCount = countNewEntries();
    Pomarq::s_isAvailable = s_enabledCount > 0;
}

// Appends marker and code to a link that has no marker, and otherwise replaces the two characters
// behind the first marker. Without a language code the link comes back unchanged.
String* PomarqModule::withLanguage(String* link) {
    String* code = languageCode();
    if (link == nullptr || code == nullptr) return link;
    String* marker = pool(kLanguageMarker);
    const int32_t at = marker != nullptr && marker->length() > 0 ? link->indexOf(marker) : -1;
    if (at < 0) return concat(concat(link, marker), code);
    const int32_t tail = at + marker->length();
    // A link that ends within the code's two characters loses only what it has.
    const int32_t rest = tail + kLanguageCodeLength < link->length() ? tail + kLanguageCodeLength : link->length();
    return concat(concat(link->substring(0, tail), code), link->substring(rest));
}

bool PomarqModule::isOpenableLink(String* link) {
    if (link == nullptr || link->length() == 0 || link->length() > MAX_LINK_LENGTH) return false;
    const int32_t length = link->length();
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = link->m_chars[i];
        // Only visible ASCII, 0x21 to 0x7E, gets through; spaces, control characters and anything
        // beyond ASCII make the link unusable.
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    if (link->m_chars[0] == u'-') return false;
    String* lower = link->toLowerCase();
    if (lower == nullptr) return false;
    // rfind with position 0 can match only at the start, so this is a prefix test, and the
    // lower-case copy makes it ignore case. The length test demands at least one character after
    // the 7 of the scheme, or 8 for https.
    const bool http = String::toCString(lower).rfind("http://", 0) == 0 && length > 7;
    const bool https = String::toCString(lower).rfind("https://", 0) == 0 && length > 8;
    return http || https;
}
