/*
 * Answers questions about runtime classes by integer id: what a class is called, which class is
 * its parent, whether an object belongs to a class, and how to create an object from an id alone.
 * Two constant tables indexed by id hold the names and parents. The type tests and name lookup
 * read instead the Class records that hang on the current runtime, so they find nothing until that
 * runtime and its static class exist. Lookups by id or by object go through one bounds-checked
 * helper, and instanceOf combines it with a walk up the parent ids.
 */
#include "runtime/ClassRegistry.h"

#include <cstring>

#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

// The position in this list is the class id, so Object is 0, String is 2 and java_lang_Throwable
// is 52. Inserting or moving a name shifts the ids after it, so ClassId and kParentIds, which
// holds these ids as plain numbers, must change in step. The names join their parts with "_", the
// form Class::forName gives to the dots of its text.
static const char* const kClassNames[ClassId::kCount] = {
    "Object",
    "Class",
    "String",
    "StringBuffer",
    "ObjectArray",
    "BoolArray",
    "ByteArray",
    "CharArray",
    "ShortArray",
    "IntArray",
    "Long64Array",
    "FloatArray",
    "DoubleArray",
    "com_samsung_util_AudioClip",
    "com_sun_cldc_i18n_uclc_DefaultCaseConverter",
    "java_io_ByteArrayInputStream",
    "java_io_ByteArrayOutputStream",
    "java_io_ConsoleOutputStream",
    "java_io_DataInputStream",
    "java_io_DataOutputStream",
    "java_io_EOFException",
    "java_io_InputStream",
    "java_io_IOException",
    "java_io_OutputStream",
    "java_io_PrintStream",
    "java_io_UTFDataFormatException",
    "java_lang_ArithmeticException",
    "java_lang_ArrayIndexOutOfBoundsException",
    "java_lang_ArrayStoreException",
    "java_lang_Boolean",
    "java_lang_Byte",
    "java_lang_Character",
    "java_lang_ClassNotFoundException",
    "java_lang_Double",
    "java_lang_Error",
    "java_lang_Exception",
    "java_lang_Float",
    "java_lang_IllegalArgumentException",
    "java_lang_IllegalStateException",
    "java_lang_IndexOutOfBoundsException",
    "java_lang_Integer",
    "java_lang_InterruptedException",
    "java_lang_Long",
    "java_lang_Math",
    "java_lang_NullPointerException",
    "java_lang_NumberFormatException",
    "java_lang_Runnable",
    "java_lang_Runtime",
    "java_lang_RuntimeException",
    "java_lang_StringDecoder",
    "java_lang_System",
    "java_lang_Thread",
    "java_lang_Throwable",
    "java_util_Calendar",
    "java_util_CalendarImpl",
    "java_util_Date",
    "java_util_EmptyStackException",
    "java_util_Enumeration",
    "java_util_Hashtable_Entry",
    "java_util_Hashtable_HashtableEnumerator",
    "java_util_Hashtable",
    "java_util_HashtableEntry",
    "java_util_NoSuchElementException",
    "java_util_Random",
    "java_util_Stack",
    "java_util_TaskQueue",
    "java_util_Timer",
    "java_util_TimerTask",
    "java_util_TimerThread",
    "java_util_TimeZone",
    "java_util_TimeZoneImpl",
    "java_util_Vector",
    "javax_microedition_io_Connection",
    "javax_microedition_io_ConnectionNotFoundException",
    "javax_microedition_io_Connector",
    "javax_microedition_io_ContentConnection",
    "javax_microedition_io_File",
    "javax_microedition_io_HttpConnection",
    "javax_microedition_io_InputConnection",
    "javax_microedition_io_OutputConnection",
    "javax_microedition_io_ResourceInputStream",
    "javax_microedition_io_SocketConnection",
    "javax_microedition_io_StreamConnection",
    "javax_microedition_lcdui_Canvas",
    "javax_microedition_lcdui_Command",
    "javax_microedition_lcdui_CommandListener",
    "javax_microedition_lcdui_Display",
    "javax_microedition_lcdui_Displayable",
    "javax_microedition_lcdui_Font",
    "javax_microedition_lcdui_Graphics",
    "javax_microedition_lcdui_Image",
    "javax_microedition_lcdui_game_GameCanvas",
    "javax_microedition_lcdui_game_Sprite",
    "javax_microedition_media_Control",
    "javax_microedition_media_Controllable",
    "javax_microedition_media_Manager",
    "javax_microedition_media_MediaException",
    "javax_microedition_media_Player",
    "javax_microedition_media_PlayerListener",
    "javax_microedition_media_control_MIDIControl",
    "javax_microedition_media_control_RateControl",
    "javax_microedition_media_control_TempoControl",
    "javax_microedition_media_control_VolumeControl",
    "javax_microedition_midlet_MIDlet",
    "javax_microedition_rms_InvalidRecordIDException",
    "javax_microedition_rms_RecordComparator",
    "javax_microedition_rms_RecordEnumeration",
    "javax_microedition_rms_RecordEnumerationImpl",
    "javax_microedition_rms_RecordFilter",
    "javax_microedition_rms_RecordListener",
    "javax_microedition_rms_RecordStore",
    "javax_microedition_rms_RecordStoreException",
    "javax_microedition_rms_RecordStoreFullException",
    "javax_microedition_rms_RecordStoreNotFoundException",
    "javax_microedition_rms_RecordStoreNotOpenException",
    "ASprite",
    "BitmapFont",
    "cGame",
    "cObject",
    "TNLibPlayer",
    "TvaleQLMR",
    "HTTP",
    "Pomarq",
    "TCP_TCPRecv",
    "TCP",
    "UIDIALOG",
    "UIGAME",
    "UIINGAME",
    "UILEADERBOARD",
    "UIMENU",
    "UIMINIGAME",
    "UIMINIGAME_GOLD_PANNING",
    "UIMINIGAME_PUZZLE",
    "UIMSG",
    "UIMSGMENU",
    "Netlore",
    "NetloreListener",
    "NetloreMessage",
    "TestProbe0", "TestProbe1", "TestProbe2", "TestProbe3", "TestProbe4", "TestProbe5",
    "TestProbe6", "TestProbe7", "TestProbe8", "TestProbe9", "TestProbe10", "TestProbe11",
    "TestProbe12", "TestProbe13", "TestProbe14", "TestProbe15",
};

// Entry i is the id of the parent of class i. Starting at 27
// (java_lang_ArrayIndexOutOfBoundsException) the chain runs 39, 48, 35, 52 and then 0, Object,
// whose own entry marks the end. An entry has room for one parent, so further interfaces of a
// class cannot be listed here; instanceOf asks the object for those.
static const uint32_t kParentIds[ClassId::kCount] = {
    0xFEEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 21, 23, 23, 21, 23, 22, 0, 35, 0,
    23, 22, 48, 39, 48, 0, 0, 0, 35, 0, 52, 52,
    0, 48, 48, 48, 0, 35, 0, 0, 48, 37, 0, 0,
    35, 0, 0, 0, 0, 0, 53, 0, 48, 0, 0, 0,
    0, 0, 48, 0, 71, 0, 0, 0, 51, 0, 69, 0,
    0, 22, 0, 0, 0, 0, 0, 0, 21, 0, 0, 87,
    0, 0, 0, 0, 0, 0, 0, 83, 0, 0, 0, 0,
    35, 0, 0, 0, 0, 0, 0, 0, 111, 0, 0, 0,
    0, 0, 0, 35, 111, 111, 111, 0, 0, 83, 0, 0,
    103, 0, 0, 51, 51, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 136, 0, 0,
    // Test probes: 4 is a MIDlet, 5 a Canvas, the others plain objects.
    0, 0, 0, 0, 103, 83, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0,
};

Class* classRecords() {
    RuntimeCore* app = currentRuntime();
    // Both links are tested because a lookup may come before the runtime or its static class is
    // set; callers pass the null on as "no such class".
    if (app == nullptr || app->m_staticClass == nullptr) return nullptr;
    return app->m_staticClass->m_classRecords;
}

// The records stand in id order, so the id indexes them; the id check keeps
// the answer that of a search by id.
Class* recordById(int32_t classId) {
    // Must come before classId is used as an index; an id such as ClassId::kFreed ends here.
    if (classId < 0 || classId >= ClassId::kCount) return nullptr;
    Class* records = classRecords();
    if (records == nullptr || records[classId].m_classId != classId) return nullptr;
    return &records[classId];
}

// Class.forName's test: the text, with "." read as "_", is the name or a
// beginning of it.
bool nameBeginsWith(const char* name, const String* text) {
    int32_t n = text->length();
    for (int32_t i = 0; i < n; ++i) {
        char16_t unit = text->m_chars[i];
        if (unit == u'.') unit = u'_';
        // Goes through unsigned char so that a name byte above 0x7F compares as 128 to 255 and not
        // as a negative number.
        unsigned char c = static_cast<unsigned char>(name[i]);
        // A zero byte means the text is longer than the name. Testing it on its own also keeps a
        // zero unit in the text from matching the terminator and carrying the loop past the end of
        // the name.
        if (c == 0 || unit != c) return false;
    }
    return true;
}

}  // namespace

// Null marks an id outside the table. The text is constant storage owned by the table, so callers
// must not free it.
const char* classRegistryName(int32_t classId) {
    if (classId < 0 || classId >= ClassId::kCount) return nullptr;
    return kClassNames[classId];
}

// An id outside the table gets the same value that Object has as its parent, so a caller climbing
// the table stops on either.
uint32_t classRegistryParent(int32_t classId) {
    if (classId < 0 || classId >= ClassId::kCount) return ClassId::kFreed;
    return kParentIds[classId];
}

Class* getClassRecord(Object* object) {
    if (object == nullptr) return nullptr;
    // An id outside the registry gives null here and not a stray record.
    return recordById(object->m_classId);
}

Class* findClassById(int32_t classId) { return recordById(classId); }

// Climbs from a through the parent ids until it meets b's id, so a class counts as a subclass of
// itself. For a = 27 and b = 52 the ids compared are 27, 39, 48, 35 and 52, and the fifth
// comparison answers true. A null on either side gives false, which lets callers pass lookup
// results straight in.
bool isSubclassOf(Class* a, Class* b) {
    if (a == nullptr || b == nullptr) return false;
    int32_t id = a->m_classId;
    // The parent tables hold no cycle; the step bound keeps a damaged record
    // from looping.
    for (int steps = 0; steps <= ClassId::kCount; ++steps) {
        if (id == b->m_classId) return true;
        Class* record = findClassById(id);
        if (record == nullptr) return false;
        id = record->m_parentId;
        // Object's parent id: the top was reached without meeting b.
        if (id == ClassId::kFreed) return false;
    }
    return false;
}

bool instanceOf(Object* object, int32_t classId) {
    // Has to precede getInterface, which is called through the object itself.
    if (!isLive(object)) return false;
    // The parent chain names one parent per class, so the object is first asked whether it offers
    // classId as an interface, and the chain is followed only if it does not. An unknown classId
    // has no record, and the second test then gives false.
    if (object->getInterface(classId) != nullptr) return true;
    return isSubclassOf(getClassRecord(object), findClassById(classId));
}

// Takes the first match in id order, so among names that share a beginning the lowest id wins:
// "java.util.Calendar" yields id 53, although java_util_CalendarImpl, id 54, begins the same way.
// A text that matches no record gives null and makes no exception pending, so the caller has to
// test for it.
Class* Class::forName(String* name) {
    if (!nullCheck(name)) return nullptr;
    Class* records = classRecords();
    if (records == nullptr) return nullptr;
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        if (records[id].m_name != nullptr && nameBeginsWith(records[id].m_name, name))
            return &records[id];
    }
    return nullptr;
}

// A null record is logged and answered with null. The report makes no exception pending, so the
// caller must test the result.
String* Class::getName(Class* record) {
    if (record == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return nullptr;
    }
    // A record without a name gives an empty String, so no null is passed on as text.
    return newStringFromCString(record->m_name != nullptr ? record->m_name : "");
}

// Reduces the record to its id and leaves the decision to instanceOf, so interfaces count too. A
// null record is logged and answered with false.
bool Class::isInstance(Class* record, Object* object) {
    if (record == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return false;
    }
    return instanceOf(object, record->m_classId);
}

// Maps a class id known only at run time to a C++ type. A class that is to be created by id needs
// a case here besides its table entries, since any other id yields null.
Object* newInstance(int32_t classId) {
    switch (classId) {
        case ClassId::String:
            return newObject<String>();
        case ClassId::StringBuffer:
            return newObject<StringBuffer>(0);
        // The exception classes the program creates with new; no constructor
        // runs, so the message stays null.
        case ClassId::java_lang_Exception:
        case ClassId::javax_microedition_rms_RecordStoreException:
        case ClassId::javax_microedition_rms_RecordStoreNotFoundException:
        case ClassId::javax_microedition_rms_RecordStoreFullException:
        case ClassId::javax_microedition_rms_InvalidRecordIDException:
        case ClassId::java_lang_RuntimeException:
        case ClassId::java_util_NoSuchElementException:
        case ClassId::java_util_EmptyStackException:
        case ClassId::java_lang_NullPointerException:
        case ClassId::java_lang_IndexOutOfBoundsException:
        case ClassId::java_lang_ArrayIndexOutOfBoundsException:
        case ClassId::java_lang_IllegalStateException:
        case ClassId::java_lang_IllegalArgumentException:
        case ClassId::java_lang_NumberFormatException:
        case ClassId::java_io_UTFDataFormatException:
        case ClassId::java_io_EOFException:
            // One C++ type serves these ids, so the id passed here is what later tells the type
            // tests the class. The explicit nullptr selects the constructor that stores the
            // message as given; without it the one-argument form would fetch pool entry 14.
            return newObjectOfClass<java_lang_Throwable>(uint16_t(classId), nullptr);
        default:
            return nullptr;
    }
}
