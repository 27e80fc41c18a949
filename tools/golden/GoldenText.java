// Writes the golden files of the text classes from the JDK: the cases where
// Tarnvale's String, modified-UTF-8 codec, Integer, Long and Math agree with
// the JDK. Texts are written as UTF-16 units in hex, four digits each ("."
// for the empty text); byte strings as two hex digits per byte.
//
//   java tools/golden/GoldenText.java tests/golden
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

public class GoldenText {
    static final char[] UNITS = {'a', 'b', 'c', 'A', 'B', 'C', ' ', 0, 0xE9, 0xC9, 0x7FF, 0x800,
                                 0x20AC, 0xD83D, 0xDE00, 0xFFFF};
    static final char[] ASCII = {'a', 'b', 'A', 'B', 'z', 'Z', '@', '[', '`', '{', '0'};

    static String units(String s) {
        if (s.isEmpty()) return ".";
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) b.append(String.format("%04x", (int) s.charAt(i)));
        return b.toString();
    }

    static String bytes(byte[] data, int from, int to) {
        if (from == to) return ".";
        StringBuilder b = new StringBuilder();
        for (int i = from; i < to; i++) b.append(String.format("%02x", data[i] & 0xFF));
        return b.toString();
    }

    static String text(Random r, char[] alphabet, int maxLength) {
        int n = r.nextInt(maxLength + 1);
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < n; i++) b.append(alphabet[r.nextInt(alphabet.length)]);
        return b.toString();
    }

    static int b(boolean v) { return v ? 1 : 0; }

    // A piece of t, so that searches and prefixes find something.
    static String pieceOf(Random r, String t) {
        if (t.isEmpty() || r.nextInt(4) == 0) return text(r, UNITS, 3);
        int begin = r.nextInt(t.length());
        int end = begin + r.nextInt(Math.min(4, t.length() - begin) + 1);
        return t.substring(begin, end);
    }

    static void strings(PrintWriter out) {
        Random r = new Random(20240604L);
        out.println("# String operations: op, arguments, JDK result");
        for (int round = 0; round < 400; round++) {
            boolean ascii = round % 4 == 3;
            String t = text(r, ascii ? ASCII : UNITS, 20);
            int n = t.length();
            String u = r.nextInt(3) == 0 ? t : text(r, ascii ? ASCII : UNITS, 20);
            out.printf("hashCode %s %d%n", units(t), t.hashCode());
            out.printf("equals %s %s %d%n", units(t), units(u), b(t.equals(u)));
            out.printf("equals %s %s %d%n", units(t), units(new String(t)), b(t.equals(new String(t))));

            char c = n > 0 && r.nextBoolean() ? t.charAt(r.nextInt(n)) : UNITS[r.nextInt(UNITS.length)];
            int from = r.nextInt(n + 3) - 2;
            out.printf("indexOfChar %s %d %d %d%n", units(t), (int) c, from, t.indexOf(c, from));
            int last = r.nextInt(n + 3) - 1;
            out.printf("lastIndexOfChar %s %d %d %d%n", units(t), (int) c, last, t.lastIndexOf(c, last));
            out.printf("lastIndexOfChar %s %d %d %d%n", units(t), (int) c, n - 1, t.lastIndexOf(c));

            String p = pieceOf(r, t);
            int sfrom = r.nextInt(n + 3) - 2;
            out.printf("indexOfString %s %s %d %d%n", units(t), units(p), sfrom, t.indexOf(p, sfrom));
            out.printf("indexOfString %s %s %d %d%n", units(t), units(p), 0, t.indexOf(p));

            int begin = r.nextInt(n + 1);
            int end = begin + r.nextInt(n - begin + 1);
            out.printf("substring %s %d %d %s%n", units(t), begin, end, units(t.substring(begin, end)));

            char oldChar = n > 0 && r.nextBoolean() ? t.charAt(r.nextInt(n)) : UNITS[r.nextInt(UNITS.length)];
            char newChar = UNITS[r.nextInt(UNITS.length)];
            out.printf("replace %s %d %d %s%n", units(t), (int) oldChar, (int) newChar,
                       units(t.replace(oldChar, newChar)));

            String prefix = r.nextBoolean() ? t.substring(0, r.nextInt(n + 1)) : pieceOf(r, t);
            int toffset = r.nextInt(n + 3) - 1;
            out.printf("startsWith %s %s %d %d%n", units(t), units(prefix), toffset, b(t.startsWith(prefix, toffset)));
            out.printf("startsWith %s %s %d %d%n", units(t), units(prefix), 0, b(t.startsWith(prefix)));
            String suffix = r.nextBoolean() ? t.substring(r.nextInt(n + 1)) : pieceOf(r, t);
            out.printf("endsWith %s %s %d%n", units(t), units(suffix), b(t.endsWith(suffix)));

            // Case-blind matching agrees with the JDK on ASCII texts only.
            boolean ignoreCase = ascii && r.nextBoolean();
            String other = ascii && r.nextBoolean() ? flipCase(r, t) : u;
            int len = r.nextInt(8) - 1;
            int tOff = r.nextInt(n + 3) - 1;
            int oOff = r.nextInt(other.length() + 3) - 1;
            out.printf("regionMatches %s %d %d %s %d %d %d%n", units(t), b(ignoreCase), tOff, units(other),
                       oOff, len, b(t.regionMatches(ignoreCase, tOff, other, oOff, len)));

            int srcBegin = r.nextInt(n + 1);
            int srcEnd = srcBegin + r.nextInt(n - srcBegin + 1);
            int dstLength = srcEnd - srcBegin + r.nextInt(4);
            int dstBegin = r.nextInt(dstLength - (srcEnd - srcBegin) + 1);
            char[] dst = new char[dstLength];
            java.util.Arrays.fill(dst, '#');
            t.getChars(srcBegin, srcEnd, dst, dstBegin);
            out.printf("getChars %s %d %d %d %d %s%n", units(t), srcBegin, srcEnd, dstLength, dstBegin,
                       units(new String(dst)));
        }
    }

    static String flipCase(Random r, String t) {
        StringBuilder b = new StringBuilder();
        for (char c : t.toCharArray()) {
            if (r.nextBoolean() && Character.isLetter(c))
                c = Character.isUpperCase(c) ? Character.toLowerCase(c) : Character.toUpperCase(c);
            b.append(c);
        }
        return b.toString();
    }

    static void encodings(PrintWriter out) throws IOException {
        Random r = new Random(7L);
        out.println("# writeUTF: units, the bytes after the length; readUTF: well-formed bytes, units");
        char[] edges = {0, 1, 0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                        0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
        for (char c : edges) writeUtf(out, String.valueOf(c));
        for (int round = 0; round < 300; round++) {
            StringBuilder b = new StringBuilder();
            int n = r.nextInt(40);
            for (int i = 0; i < n; i++) {
                switch (r.nextInt(4)) {
                    case 0: b.append((char) r.nextInt(0x80)); break;
                    case 1: b.append((char) (0x80 + r.nextInt(0x780))); break;
                    case 2: b.append(UNITS[r.nextInt(UNITS.length)]); break;
                    default: b.append((char) r.nextInt(0x10000)); break;
                }
            }
            writeUtf(out, b.toString());
        }
        for (int round = 0; round < 300; round++) {
            ByteArrayOutputStream body = new ByteArrayOutputStream();
            int n = r.nextInt(30);
            for (int i = 0; i < n; i++) {
                switch (r.nextInt(3)) {
                    case 0:
                        body.write(r.nextInt(0x80));
                        break;
                    case 1:  // overlong forms such as C0 80 included
                        body.write(0xC0 + r.nextInt(0x20));
                        body.write(0x80 + r.nextInt(0x40));
                        break;
                    default:
                        body.write(0xE0 + r.nextInt(0x10));
                        body.write(0x80 + r.nextInt(0x40));
                        body.write(0x80 + r.nextInt(0x40));
                        break;
                }
            }
            byte[] data = body.toByteArray();
            ByteArrayOutputStream framed = new ByteArrayOutputStream();
            new DataOutputStream(framed).writeShort(data.length);
            framed.write(data);
            String decoded = new DataInputStream(new ByteArrayInputStream(framed.toByteArray())).readUTF();
            out.printf("readUTF %s %s%n", bytes(data, 0, data.length), units(decoded));
        }
    }

    static void writeUtf(PrintWriter out, String s) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(s);
        byte[] data = bytes.toByteArray();
        out.printf("writeUTF %s %s%n", units(s), bytes(data, 2, data.length));
    }

    static void numbers(PrintWriter out) {
        Random r = new Random(99L);
        out.println("# Integer, Long and Math: op, arguments, JDK result");
        int[] ints = {0, 1, -1, 9, 10, -10, 255, 256, 0x7FFF, 0x8000, 65535, 1 << 30, Integer.MAX_VALUE,
                      Integer.MIN_VALUE, Integer.MIN_VALUE + 1, Integer.MAX_VALUE - 1, 123456789, -987654321};
        long[] longs = {0L, 1L, -1L, 5000000000L, -5000000000L, 1L << 40, Long.MAX_VALUE, Long.MIN_VALUE,
                        Long.MIN_VALUE + 1, Integer.MAX_VALUE + 1L, Integer.MIN_VALUE - 1L, 4294967296L};
        int[] intCases = new int[ints.length + 200];
        System.arraycopy(ints, 0, intCases, 0, ints.length);
        for (int i = ints.length; i < intCases.length; i++)
            intCases[i] = i % 2 == 0 ? r.nextInt() : r.nextInt(2000) - 1000;
        long[] longCases = new long[longs.length + 200];
        System.arraycopy(longs, 0, longCases, 0, longs.length);
        for (int i = longs.length; i < longCases.length; i++)
            longCases[i] = i % 2 == 0 ? r.nextLong() : r.nextInt();

        for (int v : intCases) {
            out.printf("intToString %d %s%n", v, Integer.toString(v));
            out.printf("intToHexString %d %s%n", v, Integer.toHexString(v));
            out.printf("intToBinaryString %d %s%n", v, Integer.toBinaryString(v));
            out.printf("parseInt %s %d%n", Integer.toString(v), Integer.parseInt(Integer.toString(v)));
            out.printf("absInt %d %d%n", v, Math.abs(v));
        }
        for (long v : longCases) {
            out.printf("longToString %d %s%n", v, Long.toString(v));
            out.printf("parseLong %s %d%n", Long.toString(v), Long.parseLong(Long.toString(v)));
            out.printf("absLong %d %d%n", v, Math.abs(v));
        }
        for (int i = 0; i < intCases.length; i++) {
            int a = intCases[i], b = intCases[(i * 7 + 3) % intCases.length];
            out.printf("minInt %d %d %d%n", a, b, Math.min(a, b));
            out.printf("maxInt %d %d %d%n", a, b, Math.max(a, b));
        }
        for (int i = 0; i < longCases.length; i++) {
            long a = longCases[i], b = longCases[(i * 5 + 1) % longCases.length];
            out.printf("minLong %d %d %d%n", a, b, Math.min(a, b));
            out.printf("maxLong %d %d %d%n", a, b, Math.max(a, b));
        }
        double[] roots = {0.0, -0.0, 1.0, 2.0, 0.25, 1e-300, 1e300, Double.MAX_VALUE, Double.MIN_VALUE,
                          -1.0, Double.POSITIVE_INFINITY, Double.NaN};
        for (double v : roots) sqrt(out, v);
        for (int i = 0; i < 200; i++) sqrt(out, i % 2 == 0 ? r.nextDouble() * 1e6 : Double.longBitsToDouble(r.nextLong() & 0x7FFFFFFFFFFFFFFFL));
    }

    static void sqrt(PrintWriter out, double v) {
        out.printf("sqrt %016x %016x%n", Double.doubleToRawLongBits(v), Double.doubleToRawLongBits(Math.sqrt(v)));
    }

    public static void main(String[] args) throws IOException {
        Path dir = Path.of(args.length > 0 ? args[0] : "tests/golden");
        Files.createDirectories(dir);
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("string_ops.txt")))) {
            strings(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("modified_utf8.txt")))) {
            encodings(out);
        }
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("numbers.txt")))) {
            numbers(out);
        }
    }
}
