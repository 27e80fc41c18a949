// Writes the golden files of the java.util classes from the JDK, for the
// cases where Tarnvale's Random, Hashtable, Vector and Stack, Calendar (in
// UTC) and TimeZone agree with it:
//   random.txt     Random sequences, bit for bit;
//   hashtable.txt  scripted put/remove/... sequences and the state after each;
//   vector.txt     scripted Vector and Stack operations and the state after each;
//   calendar.txt   GregorianCalendar in UTC: fields from millis, millis from fields;
//   timezone.txt   SimpleTimeZone offsets in the four rule modes and southern zones.
// Objects are written as tokens: "i<int>" for an Integer, "s<text>" for a
// String (letters and digits only), "null". Lists join tokens with ","; "."
// is the empty list. Texts are UTF-16 units in hex, four digits each.
//
//   java tools/golden/GoldenUtil.java tests/golden
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDate;
import java.util.ArrayList;
import java.util.Calendar;
import java.util.EmptyStackException;
import java.util.Enumeration;
import java.util.GregorianCalendar;
import java.util.Hashtable;
import java.util.List;
import java.util.Random;
import java.util.SimpleTimeZone;
import java.util.Stack;
import java.util.TimeZone;
import java.util.Vector;

public class GoldenUtil {
    // ---- tokens ------------------------------------------------------------------

    static String token(Object o) {
        if (o == null) return "null";
        if (o instanceof Integer) return "i" + o;
        if (o instanceof String) return "s" + o;
        throw new IllegalStateException("no token for " + o);
    }

    static String list(List<?> items) {
        if (items.isEmpty()) return ".";
        StringBuilder b = new StringBuilder();
        for (Object o : items) {
            if (b.length() > 0) b.append(',');
            b.append(token(o));
        }
        return b.toString();
    }

    static String units(String s) {
        if (s.isEmpty()) return ".";
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) b.append(String.format("%04x", (int) s.charAt(i)));
        return b.toString();
    }

    static String exception(RuntimeException e) {
        if (e instanceof ArrayIndexOutOfBoundsException) return "!AIOOBE";
        if (e instanceof IndexOutOfBoundsException) return "!IOOBE";
        if (e instanceof EmptyStackException) return "!EmptyStack";
        if (e instanceof NullPointerException) return "!NPE";
        if (e instanceof IllegalArgumentException) return "!IAE";
        throw e;
    }

    static int b(boolean v) { return v ? 1 : 0; }

    // ---- Random ------------------------------------------------------------------

    static final long[] SEEDS = {0L, 1L, 42L, -1L, 1L << 47, (1L << 48) + 5};
    static final int[] BOUNDS = {1, 2, 16, 100, (1 << 30) + 1, Integer.MAX_VALUE};

    static void random(PrintWriter out) {
        out.println("# seq <seed> <draw>...: one Random(seed); draws i=nextInt() n<bound>=nextInt(bound)");
        out.println("# l=nextLong() f=floatToIntBits(nextFloat()) in hex, s<seed> = setSeed(seed)");
        for (long seed : SEEDS) {
            Random r = new Random(seed);
            StringBuilder b = new StringBuilder("seq " + seed);
            for (int i = 0; i < 20; i++) b.append(" i=").append(r.nextInt());
            out.println(b);
            for (int bound : BOUNDS) {
                r = new Random(seed);
                b = new StringBuilder("seq " + seed);
                for (int i = 0; i < 20; i++) b.append(" n").append(bound).append('=').append(r.nextInt(bound));
                out.println(b);
            }
            r = new Random(seed);
            b = new StringBuilder("seq " + seed);
            for (int i = 0; i < 20; i++) b.append(" l=").append(r.nextLong());
            out.println(b);
            r = new Random(seed);
            b = new StringBuilder("seq " + seed);
            for (int i = 0; i < 20; i++)
                b.append(" f=").append(Integer.toHexString(Float.floatToIntBits(r.nextFloat())));
            out.println(b);
            // Every kind of draw on one instance, and a re-seed in the middle.
            r = new Random(seed);
            b = new StringBuilder("seq " + seed);
            for (int i = 0; i < 6; i++) {
                b.append(" i=").append(r.nextInt());
                int bound = BOUNDS[i];
                b.append(" n").append(bound).append('=').append(r.nextInt(bound));
                b.append(" l=").append(r.nextLong());
                b.append(" f=").append(Integer.toHexString(Float.floatToIntBits(r.nextFloat())));
                if (i == 2) {
                    r.setSeed(seed + 7);
                    b.append(" s").append(seed + 7);
                }
            }
            out.println(b);
        }
    }

    // ---- Hashtable ---------------------------------------------------------------

    static final String[] COLLIDING = {"Aa", "BB", "AaAa", "BBBB", "AaBB", "BBAa"};

    static class TableScript {
        final PrintWriter out;
        final Hashtable<Object, Object>[] tables;
        int lines = 0;

        @SuppressWarnings("unchecked")
        TableScript(PrintWriter out, int n) {
            this.out = out;
            tables = new Hashtable[n];
        }

        void line(int id, String op, Object a, Object c, String result) {
            Hashtable<Object, Object> t = tables[id];
            List<Object> keys = new ArrayList<>();
            for (Enumeration<Object> e = t.keys(); e.hasMoreElements();) keys.add(e.nextElement());
            List<Object> values = new ArrayList<>();
            for (Enumeration<Object> e = t.elements(); e.hasMoreElements();) values.add(e.nextElement());
            // The text form of a large table only now and then ("-": not written).
            String text = t.size() <= 16 || lines++ % 8 == 0 ? units(t.toString()) : "-";
            out.printf("hashtable %d %s %s %s %s %d %s %s %s%n", id, op, a == null ? "-" : token(a),
                       c == null ? "-" : token(c), result, t.size(), list(keys), list(values), text);
        }

        void make(int id, int capacity) {
            tables[id] = capacity < 0 ? new Hashtable<>() : new Hashtable<>(capacity);
            out.printf("hashtable %d new %s - - %d %s %s %s%n", id, capacity < 0 ? "-" : "i" + capacity,
                       0, ".", ".", units(tables[id].toString()));
        }

        void put(int id, Object k, Object v) {
            String result;
            try {
                result = token(tables[id].put(k, v));
            } catch (RuntimeException e) {
                result = exception(e);
            }
            line(id, "put", k, v, result);
        }

        void remove(int id, Object k) { line(id, "remove", k, null, token(tables[id].remove(k))); }
        void get(int id, Object k) { line(id, "get", k, null, token(tables[id].get(k))); }
        void containsKey(int id, Object k) { line(id, "containsKey", k, null, "" + b(tables[id].containsKey(k))); }
        void contains(int id, Object v) { line(id, "contains", v, null, "" + b(tables[id].contains(v))); }

        void clear(int id) {
            tables[id].clear();
            line(id, "clear", null, null, "-");
        }
    }

    static Object randomKey(Random r) {
        switch (r.nextInt(3)) {
            case 0: return r.nextInt(12) * 11 + r.nextInt(3);  // many share a bucket
            case 1: return r.nextInt(60) - 10;
            default: return r.nextBoolean() ? COLLIDING[r.nextInt(COLLIDING.length)] : "k" + r.nextInt(30);
        }
    }

    static Object randomValue(Random r) {
        return r.nextBoolean() ? (Object) r.nextInt(1000) : "v" + r.nextInt(100);
    }

    static void hashtable(PrintWriter out) {
        out.println("# hashtable <id> <op> <arg1> <arg2> <result> <size> <keys()> <elements()> <toString units or ->");
        TableScript s = new TableScript(out, 12);

        // A default table: 1, 12, 23, 34 share bucket 1; the 9th put grows it to 23 buckets.
        s.make(0, -1);
        for (int k : new int[] {1, 12, 5, 23, 34, 0, 10, 11}) s.put(0, k, "v" + k);
        s.put(0, 45, "v45");
        s.put(0, 12, "again");
        s.get(0, 12);
        s.get(0, 99);
        s.containsKey(0, 23);
        s.containsKey(0, 24);
        s.contains(0, "again");
        s.contains(0, "v12");
        s.remove(0, 1);
        s.remove(0, 1);
        s.remove(0, 45);
        for (int k = 100; k < 130; k += 3) s.put(0, k, k * 2);
        s.remove(0, 34);
        s.clear(0);
        s.put(0, 7, 8);

        // Hashtable(0): one bucket, the first put rehashes to three.
        s.make(1, 0);
        for (int k = 0; k < 8; k++) s.put(1, k * 3, k);

        // String keys with equal hash codes.
        s.make(2, 1);
        for (String k : COLLIDING) s.put(2, k, k.length());
        s.put(2, "BB", "replaced");
        s.remove(2, "AaAa");
        s.get(2, "BBBB");
        s.put(2, "C", "c");

        // Integer and String keys together, small capacities.
        s.make(3, 2);
        s.put(3, 66, "int");
        s.put(3, "B", "text");
        s.put(3, 2112, "sameHashAsAa");
        s.put(3, "Aa", "Aa");
        s.make(4, 5);
        for (int k = -3; k < 12; k++) s.put(4, k * 5, "n" + (k + 3));

        // Random scripts over keys that often collide.
        Random r = new Random(5150);
        for (int id = 5; id < 12; id++) {
            int[] capacities = {-1, 0, 1, 2, 3, 7, 11, 13};
            s.make(id, capacities[r.nextInt(capacities.length)]);
            int steps = 60 + r.nextInt(60);
            for (int i = 0; i < steps; i++) {
                int op = r.nextInt(10);
                if (op < 5) s.put(id, randomKey(r), randomValue(r));
                else if (op < 7) s.remove(id, randomKey(r));
                else if (op < 8) s.get(id, randomKey(r));
                else if (op < 9) s.containsKey(id, randomKey(r));
                else s.contains(id, randomValue(r));
            }
        }
    }

    // ---- Vector and Stack --------------------------------------------------------

    static class VectorScript {
        final PrintWriter out;
        final Vector<Object>[] vectors;

        @SuppressWarnings("unchecked")
        VectorScript(PrintWriter out, int n) {
            this.out = out;
            vectors = new Vector[n];
        }

        void line(int id, String op, String a, String c, String result) {
            Vector<Object> v = vectors[id];
            out.printf("vector %d %s %s %s %s %d %d %s%n", id, op, a, c, result, v.capacity(), v.size(),
                       list(new ArrayList<>(v)));
        }

        interface Op { String run(Vector<Object> v); }

        void op(int id, String op, String a, String c, Op body) {
            String result;
            try {
                result = body.run(vectors[id]);
            } catch (RuntimeException e) {
                result = exception(e);
            }
            line(id, op, a, c, result);
        }

        void make(int id, int capacity, int increment) {
            if (capacity < 0) {
                vectors[id] = new Vector<>();
                line(id, "new", "-", "-", "-");
            } else {
                vectors[id] = new Vector<>(capacity, increment);
                line(id, "new", "i" + capacity, "i" + increment, "-");
            }
        }

        void copy(int id, int source) {
            vectors[id] = new Vector<>(vectors[source]);
            line(id, "copy", "i" + source, "-", "-");
        }

        void stack(int id) {
            vectors[id] = new Stack<>();
            line(id, "stack", "-", "-", "-");
        }

        void add(int id, Object o) { op(id, "addElement", token(o), "-", v -> { v.addElement(o); return "-"; }); }
        void insert(int id, Object o, int i) {
            op(id, "insertElementAt", token(o), "i" + i, v -> { v.insertElementAt(o, i); return "-"; });
        }
        void removeAt(int id, int i) { op(id, "removeElementAt", "i" + i, "-", v -> { v.removeElementAt(i); return "-"; }); }
        void remove(int id, Object o) { op(id, "removeElement", token(o), "-", v -> "" + b(v.removeElement(o))); }
        void setAt(int id, Object o, int i) {
            op(id, "setElementAt", token(o), "i" + i, v -> { v.setElementAt(o, i); return "-"; });
        }
        void at(int id, int i) { op(id, "elementAt", "i" + i, "-", v -> token(v.elementAt(i))); }
        void indexOf(int id, Object o) { op(id, "indexOf", token(o), "-", v -> "" + v.indexOf(o)); }
        void indexOf(int id, Object o, int start) {
            op(id, "indexOfFrom", token(o), "i" + start, v -> "" + v.indexOf(o, start));
        }
        void lastIndexOf(int id, Object o) { op(id, "lastIndexOf", token(o), "-", v -> "" + v.lastIndexOf(o)); }
        void lastIndexOf(int id, Object o, int start) {
            op(id, "lastIndexOfFrom", token(o), "i" + start, v -> "" + v.lastIndexOf(o, start));
        }
        void contains(int id, Object o) { op(id, "contains", token(o), "-", v -> "" + b(v.contains(o))); }
        void setSize(int id, int n) { op(id, "setSize", "i" + n, "-", v -> { v.setSize(n); return "-"; }); }
        void ensure(int id, int n) { op(id, "ensureCapacity", "i" + n, "-", v -> { v.ensureCapacity(n); return "-"; }); }
        void trim(int id) { op(id, "trimToSize", "-", "-", v -> { v.trimToSize(); return "-"; }); }
        void clear(int id) { op(id, "removeAllElements", "-", "-", v -> { v.removeAllElements(); return "-"; }); }
        void first(int id) { op(id, "firstElement", "-", "-", v -> token(v.firstElement())); }
        void last(int id) { op(id, "lastElement", "-", "-", v -> token(v.lastElement())); }
        void isEmpty(int id) { op(id, "isEmpty", "-", "-", v -> "" + b(v.isEmpty())); }
        // The result lists a destination of size + 1 that held i99 before.
        void copyInto(int id) {
            op(id, "copyInto", "-", "-", v -> {
                Object[] dst = new Object[v.size() + 1];
                java.util.Arrays.fill(dst, 99);
                v.copyInto(dst);
                return list(java.util.Arrays.asList(dst));
            });
        }
        void push(int id, Object o) { op(id, "push", token(o), "-", v -> token(((Stack<Object>) v).push(o))); }
        void pop(int id) { op(id, "pop", "-", "-", v -> token(((Stack<Object>) v).pop())); }
        void peek(int id) { op(id, "peek", "-", "-", v -> token(((Stack<Object>) v).peek())); }
        void search(int id, Object o) { op(id, "search", token(o), "-", v -> "" + ((Stack<Object>) v).search(o)); }
        void empty(int id) { op(id, "empty", "-", "-", v -> "" + b(((Stack<Object>) v).empty())); }
    }

    static Object randomElement(Random r) {
        int k = r.nextInt(9);
        if (k < 6) return k;
        if (k < 8) return k == 6 ? "A" : "B";
        return null;
    }

    static void vector(PrintWriter out) {
        out.println("# vector <id> <op> <arg1> <arg2> <result> <capacity> <size> <elements>");
        VectorScript s = new VectorScript(out, 16);

        // Vector(): 10, then 20 at the 11th element.
        s.make(0, -1, 0);
        for (int i = 0; i < 11; i++) s.add(0, i);
        s.insert(0, "A", 0);
        s.insert(0, "B", s.vectors[0].size());
        s.insert(0, "B", s.vectors[0].size() + 1);
        s.removeAt(0, 5);
        s.removeAt(0, s.vectors[0].size());
        s.removeAt(0, -1);
        s.at(0, 3);
        s.at(0, -2);
        s.at(0, 40);
        s.setAt(0, null, 2);
        s.setAt(0, 1, s.vectors[0].size());
        s.setAt(0, 1, -1);
        s.indexOf(0, null);
        s.indexOf(0, 7);
        s.indexOf(0, 7, 9);
        s.indexOf(0, 7, 50);
        s.indexOf(0, 7, -1);
        s.lastIndexOf(0, "B");
        s.lastIndexOf(0, 7, 4);
        s.lastIndexOf(0, 7, -3);
        s.lastIndexOf(0, 7, s.vectors[0].size());
        s.contains(0, null);
        s.contains(0, "Z");
        s.remove(0, null);
        s.remove(0, null);
        s.remove(0, 6);
        s.first(0);
        s.last(0);
        s.copyInto(0);
        s.setSize(0, s.vectors[0].size() + 3);
        s.setSize(0, 4);
        s.trim(0);
        s.trim(0);
        s.ensure(0, 3);
        s.ensure(0, 5);
        s.ensure(0, 9);
        s.clear(0);
        s.isEmpty(0);
        s.setSize(0, 25);
        s.setSize(0, 0);

        // Vector(10, 5): 15 at the 11th element.
        s.make(1, 10, 5);
        for (int i = 0; i < 16; i++) s.add(1, i % 4);
        s.ensure(1, 22);
        s.ensure(1, 40);

        // Vector(0): 1, 2, 4 ...; increment 1 grows one at a time.
        s.make(2, 0, 0);
        for (int i = 0; i < 5; i++) s.add(2, "A");
        s.make(3, 1, 1);
        for (int i = 0; i < 4; i++) s.insert(3, i, 0);
        s.trim(3);
        s.make(4, 0, 3);
        s.setSize(4, 2);
        s.setSize(4, 4);
        s.add(4, 9);
        s.copy(5, 0);
        s.copy(6, 1);
        s.copy(7, 2);
        s.make(8, 0, 0);
        s.copy(9, 8);

        // Stack.
        s.stack(10);
        s.empty(10);
        s.peek(10);
        s.pop(10);
        for (Object o : new Object[] {"A", "B", 3, "B", null}) s.push(10, o);
        s.search(10, null);
        s.search(10, "B");
        s.search(10, "A");
        s.search(10, 42);
        s.pop(10);
        s.pop(10);
        s.peek(10);
        s.empty(10);

        // Random scripts.
        Random r = new Random(31337);
        for (int id = 11; id < 16; id++) {
            int[] capacities = {0, 1, 2, 5, 10};
            int[] increments = {0, 0, 1, 3};
            s.make(id, capacities[r.nextInt(capacities.length)], increments[r.nextInt(increments.length)]);
            int steps = 80 + r.nextInt(40);
            for (int i = 0; i < steps; i++) {
                Vector<Object> v = s.vectors[id];
                int n = v.size();
                switch (r.nextInt(16)) {
                    case 0: case 1: case 2: s.add(id, randomElement(r)); break;
                    case 3: s.insert(id, randomElement(r), r.nextInt(n + 2)); break;
                    case 4: s.removeAt(id, r.nextInt(n + 2) - 1); break;
                    case 5: s.remove(id, randomElement(r)); break;
                    case 6: s.setAt(id, randomElement(r), r.nextInt(n + 2) - 1); break;
                    case 7: s.at(id, r.nextInt(n + 2) - 1); break;
                    case 8: s.indexOf(id, randomElement(r), r.nextInt(n + 2)); break;
                    case 9: s.lastIndexOf(id, randomElement(r), r.nextInt(n + 2) - 1); break;
                    case 10: s.contains(id, randomElement(r)); break;
                    case 11: s.setSize(id, r.nextInt(n + 4)); break;
                    case 12: s.ensure(id, r.nextInt(2 * n + 3)); break;
                    case 13: if (r.nextInt(4) == 0) s.trim(id); else s.add(id, randomElement(r)); break;
                    case 14: s.copyInto(id); break;
                    default: if (r.nextInt(8) == 0) s.clear(id); else s.lastIndexOf(id, randomElement(r)); break;
                }
            }
        }
    }

    // ---- Calendar ----------------------------------------------------------------

    static final TimeZone UTC = TimeZone.getTimeZone("UTC");
    static final long CUTOVER = -12219292800000L;

    static int astronomicalYear(Calendar c) {
        return c.get(Calendar.ERA) == GregorianCalendar.BC ? 1 - c.get(Calendar.YEAR) : c.get(Calendar.YEAR);
    }

    static void fieldsLine(PrintWriter out, long ms) {
        GregorianCalendar c = new GregorianCalendar(UTC);
        c.setTimeInMillis(ms);
        out.printf("fields %d %d %d %d %d %d %d %d %d %d%n", ms, astronomicalYear(c), c.get(Calendar.MONTH),
                   c.get(Calendar.DATE), c.get(Calendar.DAY_OF_WEEK), c.get(Calendar.HOUR_OF_DAY),
                   c.get(Calendar.AM_PM), c.get(Calendar.MINUTE), c.get(Calendar.SECOND),
                   c.get(Calendar.MILLISECOND));
    }

    static void millisLine(PrintWriter out, int year, int month, int date, int hour, int minute, int second, int ms) {
        GregorianCalendar c = new GregorianCalendar(UTC);
        c.clear();
        c.set(Calendar.ERA, year >= 1 ? GregorianCalendar.AD : GregorianCalendar.BC);
        c.set(Calendar.YEAR, year >= 1 ? year : 1 - year);
        c.set(Calendar.MONTH, month);
        c.set(Calendar.DATE, date);
        c.set(Calendar.HOUR_OF_DAY, hour);
        c.set(Calendar.MINUTE, minute);
        c.set(Calendar.SECOND, second);
        c.set(Calendar.MILLISECOND, ms);
        out.printf("millis %d %d %d %d %d %d %d %d%n", year, month, date, hour, minute, second, ms,
                   c.getTimeInMillis());
    }

    static void calendar(PrintWriter out) {
        out.println("# fields <millis> <year> <month> <date> <dayOfWeek> <hourOfDay> <amPm> <minute> <second> <ms>");
        out.println("# millis <year> <month> <date> <hourOfDay> <minute> <second> <ms> <millis>");
        out.println("# UTC, years counted astronomically (the year before 1 is 0)");
        long day = 86400000L;
        long[] fixed = {0, -1, 1, CUTOVER, CUTOVER - 1, CUTOVER + day - 1, CUTOVER - day, 951782400000L,
                        951868800000L - 1, 43200000L - 1, 43200000L, 946684800000L, 4102444800000L,
                        -2208988800000L, -62135596800000L, -62135596800001L, -62167219200000L,
                        253402300799999L, 2147483647000L, -2147483648000L};
        for (long ms : fixed) fieldsLine(out, ms);
        // Both sides of every year start, 1560 to 1610 and 1895 to 2105.
        for (int y : new int[] {1560, 1580, 1581, 1582, 1583, 1584, 1600, 1601, 1700, 1800, 1899, 1900, 1901,
                                1970, 1999, 2000, 2001, 2004, 2038, 2100, 2101, 2400}) {
            GregorianCalendar c = new GregorianCalendar(UTC);
            c.clear();
            c.set(y, Calendar.JANUARY, 1);
            long start = c.getTimeInMillis();
            fieldsLine(out, start);
            fieldsLine(out, start - 1);
            c.set(y, Calendar.MARCH, 1);
            fieldsLine(out, c.getTimeInMillis() - 1);
        }
        // Every day across the cut-over.
        for (long ms = CUTOVER - 40 * day; ms < CUTOVER + 40 * day; ms += day) fieldsLine(out, ms + 3723004);
        Random r = new Random(1582);
        long span = 400L * 365 * day;
        for (int i = 0; i < 600; i++) fieldsLine(out, (long) ((r.nextDouble() * 2 - 1) * span * 25));  // +-10000 years
        for (int i = 0; i < 300; i++) fieldsLine(out, (long) ((r.nextDouble() * 2 - 1) * span * 2));   // +-800 years
        for (int i = 0; i < 100; i++) fieldsLine(out, (long) ((r.nextDouble() * 2 - 1) * 1e17));      // +-3 million years

        int[] lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        millisLine(out, 1970, 0, 1, 0, 0, 0, 0);
        millisLine(out, 2000, 1, 29, 0, 0, 0, 0);
        millisLine(out, 1582, 9, 15, 0, 0, 0, 0);
        millisLine(out, 1582, 9, 4, 23, 59, 59, 999);
        millisLine(out, 1, 0, 1, 0, 0, 0, 0);
        millisLine(out, 0, 11, 31, 23, 59, 59, 999);
        millisLine(out, -1, 1, 29, 12, 0, 0, 0);
        for (int i = 0; i < 800; i++) {
            int year = i < 400 ? 1550 + r.nextInt(500) : r.nextInt(20000) - 10000;
            int month = r.nextInt(12);
            boolean leap = year >= 1583 || (year == 1582 && month > 9)
                    ? (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
                    : Math.floorMod(year, 4) == 0;
            int length = month == 1 && leap ? 29 : lengths[month];
            int date = 1 + r.nextInt(length);
            if (year == 1582 && month == 9 && date > 4 && date < 15) continue;  // not in the calendar
            millisLine(out, year, month, date, r.nextInt(24), r.nextInt(60), r.nextInt(60), r.nextInt(1000));
        }
    }

    // ---- TimeZone ----------------------------------------------------------------

    static int dayOfWeek(LocalDate d) { return d.getDayOfWeek().getValue() % 7 + 1; }

    static int offsetAt(SimpleTimeZone zone, LocalDate d, int millis) {
        return zone.getOffset(1, d.getYear(), d.getMonthValue() - 1, d.getDayOfMonth(), dayOfWeek(d), millis);
    }

    static void timezone(PrintWriter out) {
        out.println("# zone <name> <raw> <startMonth> <startDay> <startDayOfWeek> <startTime> <endMonth> <endDay>");
        out.println("#      <endDayOfWeek> <endTime> <dstSavings> <useDaylightTime>");
        out.println("# offset <name> <era> <year> <month> <day> <dayOfWeek> <millis> <getOffset>");
        int h = 3600000;
        Object[][] zones = {
            // n-th weekday from the end: last Sunday of March 02:00 to last Sunday of October 03:00.
            {"lastSunday", h, 2, -1, 1, 2 * h, 9, -1, 1, 3 * h, h},
            // n-th weekday from the start: second Sunday of March to first Sunday of November.
            {"nthSunday", -5 * h, 2, 2, 1, 2 * h, 10, 1, 1, 2 * h, h},
            // exact days of the month, half an hour saving.
            {"dayOfMonth", 2 * h, 3, 10, 0, h, 8, 20, 0, h, h / 2},
            // first weekday on or after a day.
            {"onOrAfter", -7 * h, 3, 8, -1, 2 * h, 9, 1, -7, 0, h},
            // last weekday on or before a day.
            {"onOrBefore", 9 * h / 2, 2, -31, -1, 0, 9, -30, -6, 23 * h, h},
            // southern: first Sunday of October to first Sunday of April.
            {"southern", 10 * h, 9, 1, -1, 2 * h, 3, 1, -1, 3 * h, h},
            // southern with n-th weekday rules at midnight and a two-hour saving.
            {"southernNth", -3 * h, 8, 3, 7, 0, 2, -2, 1, 0, 2 * h},
            // no daylight time.
            {"noDaylight", 3 * h, 0, 0, 0, 0, 0, 0, 0, 0, h},
        };
        int[] years = {1999, 2000, 2001, 2024};
        int[] times = {0, h - 1, h, 2 * h - 1, 2 * h, 3 * h - 1, 3 * h, 12 * h, 22 * h - 1, 22 * h, 23 * h - 1,
                       23 * h, 24 * h - 1};
        for (Object[] z : zones) {
            String name = (String) z[0];
            int[] v = new int[10];
            for (int i = 0; i < 10; i++) v[i] = (Integer) z[i + 1];
            SimpleTimeZone zone = new SimpleTimeZone(v[0], name, v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
            out.printf("zone %s %d %d %d %d %d %d %d %d %d %d %d%n", name, v[0], v[1], v[2], v[3], v[4], v[5],
                       v[6], v[7], v[8], v[9], b(zone.useDaylightTime()));
            int startMonth = v[1], endMonth = v[5];
            for (int year : years) {
                for (int month = 0; month < 12; month++) {
                    LocalDate first = LocalDate.of(year, month + 1, 1);
                    boolean rule = month == startMonth || month == endMonth || month == (endMonth + 11) % 12;
                    for (int date = 1; date <= first.lengthOfMonth(); date++) {
                        if (!rule && date != 15 && date != first.lengthOfMonth()) continue;
                        LocalDate d = first.withDayOfMonth(date);
                        // Every time of day near a change, else midnight and noon.
                        boolean near = false;
                        for (LocalDate e = d.minusDays(1); !e.isAfter(d.plusDays(1)); e = e.plusDays(1))
                            near |= offsetAt(zone, e, 0) != offsetAt(zone, e, 24 * h - 1)
                                    || offsetAt(zone, e, 24 * h - 1) != offsetAt(zone, e.plusDays(1), 0);
                        for (int t : near ? times : new int[] {0, 12 * h}) {
                            out.printf("offset %s 1 %d %d %d %d %d %d%n", name, year, month, date,
                                       dayOfWeek(d), t, offsetAt(zone, d, t));
                        }
                    }
                }
            }
            // Before Christ: the raw offset.
            out.printf("offset %s 0 %d %d %d %d %d %d%n", name, 44, 6, 15, 3, 0,
                       zone.getOffset(0, 44, 6, 15, 3, 0));
        }
    }

    public static void main(String[] args) throws IOException {
        Path dir = Path.of(args.length > 0 ? args[0] : "tests/golden");
        Files.createDirectories(dir);
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("random.txt")))) {
            random(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("hashtable.txt")))) {
            hashtable(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("vector.txt")))) {
            vector(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("calendar.txt")))) {
            calendar(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("timezone.txt")))) {
            timezone(out);
        }
    }
}
