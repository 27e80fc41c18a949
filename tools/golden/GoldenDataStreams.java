// Writes the golden file of the data streams from the JDK: the bytes that
// DataOutputStream writes for each value, and what DataInputStream reads
// from given bytes (a value, or the exception's simple name) with the bytes
// left after it. Byte strings are two hex digits per byte ("." for none),
// texts UTF-16 units in hex, four digits each ("." for the empty text).
//
//   java tools/golden/GoldenDataStreams.java tests/golden
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

public class GoldenDataStreams {
    interface Writer { void write(DataOutputStream out) throws IOException; }
    interface Reader { String read(DataInputStream in) throws IOException; }

    static String hex(byte[] data) {
        if (data.length == 0) return ".";
        StringBuilder b = new StringBuilder();
        for (byte v : data) b.append(String.format("%02x", v & 0xFF));
        return b.toString();
    }

    static byte[] bytes(String hex) {
        if (hex.equals(".")) return new byte[0];
        byte[] out = new byte[hex.length() / 2];
        for (int i = 0; i < out.length; i++) out[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static String units(String s) {
        if (s.isEmpty()) return ".";
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) b.append(String.format("%04x", (int) s.charAt(i)));
        return b.toString();
    }

    static String text(String unitsHex) {
        if (unitsHex.equals(".")) return "";
        StringBuilder b = new StringBuilder();
        for (int i = 0; i + 4 <= unitsHex.length(); i += 4)
            b.append((char) Integer.parseInt(unitsHex.substring(i, i + 4), 16));
        return b.toString();
    }

    static void write(PrintWriter out, String op, String arg, Writer w) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        String result;
        try {
            w.write(new DataOutputStream(bytes));
            result = hex(bytes.toByteArray());
        } catch (IOException e) {
            result = e.getClass().getSimpleName() + ":" + hex(bytes.toByteArray());
        }
        out.printf("write %s %s %s%n", op, arg, result);
    }

    static void read(PrintWriter out, String op, String arg, String input, Reader r) {
        ByteArrayInputStream source = new ByteArrayInputStream(bytes(input));
        String result;
        try {
            result = r.read(new DataInputStream(source));
        } catch (IOException e) {
            result = e.getClass().getSimpleName();
        }
        out.printf("read %s %s %s %s %d%n", op, arg, input, result, source.available());
    }

    static void readAll(PrintWriter out, String input) {
        read(out, "readBoolean", "-", input, in -> in.readBoolean() ? "1" : "0");
        read(out, "readByte", "-", input, in -> Integer.toString(in.readByte()));
        read(out, "readUnsignedByte", "-", input, in -> Integer.toString(in.readUnsignedByte()));
        read(out, "readShort", "-", input, in -> Integer.toString(in.readShort()));
        read(out, "readUnsignedShort", "-", input, in -> Integer.toString(in.readUnsignedShort()));
        read(out, "readChar", "-", input, in -> Integer.toString(in.readChar()));
        read(out, "readInt", "-", input, in -> Integer.toString(in.readInt()));
        read(out, "readLong", "-", input, in -> Long.toString(in.readLong()));
        read(out, "readUTF", "-", input, in -> units(in.readUTF()));
    }

    static void dataStreams(PrintWriter out) throws IOException {
        Random r = new Random(5150L);
        out.println("# write op arg bytes (or Exception:bytes written before it)");
        for (boolean v : new boolean[] {true, false})
            write(out, "writeBoolean", v ? "1" : "0", o -> o.writeBoolean(v));
        int[] small = {0, 1, -1, -2, 7, 127, 128, 255, 256, -128, -129, 32767, 32768, 65535, 65536,
                       -32768, -32769, 0x12345, Integer.MAX_VALUE, Integer.MIN_VALUE};
        for (int v : small) {
            write(out, "writeByte", Integer.toString(v), o -> o.writeByte(v));
            write(out, "writeShort", Integer.toString(v), o -> o.writeShort(v));
            write(out, "writeChar", Integer.toString(v), o -> o.writeChar(v));
            write(out, "writeInt", Integer.toString(v), o -> o.writeInt(v));
        }
        write(out, "writeInt", "16909060", o -> o.writeInt(16909060));
        long[] longs = {0L, 1L, -1L, 255L, 1L << 32, (1L << 32) - 1, 0x0102030405060708L, Long.MAX_VALUE,
                        Long.MIN_VALUE, -4294967296L};
        for (long v : longs) write(out, "writeLong", Long.toString(v), o -> o.writeLong(v));
        for (int i = 0; i < 40; i++) {
            int v = r.nextInt();
            long l = r.nextLong();
            write(out, "writeInt", Integer.toString(v), o -> o.writeInt(v));
            write(out, "writeShort", Integer.toString(v), o -> o.writeShort(v));
            write(out, "writeLong", Long.toString(l), o -> o.writeLong(l));
        }
        String[] texts = {"", "a", "\0", "abc", "\u00e9t\u00e9", "\u07ff\u0800", "\u20ac", "\ud83d\ude00",
                          "\uffff\u0000\u007f\u0080", "Tarnvale"};
        for (String s : texts) {
            write(out, "writeChars", units(s), o -> o.writeChars(s));
            write(out, "writeUTF", units(s), o -> o.writeUTF(s));
        }

        out.println("# writeUTFLong unit count: result (byte count written, or the exception)");
        int[][] longTexts = {{'a', 65535}, {'a', 65536}, {0, 32767}, {0, 32768}, {0x800, 21845},
                             {0x800, 21846}, {0x7ff, 32767}, {0x7ff, 32768}};
        for (int[] t : longTexts) {
            String s = String.valueOf((char) t[0]).repeat(t[1]);
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            String result;
            try {
                new DataOutputStream(bytes).writeUTF(s);
                byte[] data = bytes.toByteArray();
                result = data.length + ":" + hex(new byte[] {data[0], data[1], data[2]});
            } catch (IOException e) {
                result = e.getClass().getSimpleName() + ":" + bytes.size();
            }
            out.printf("writeUTFLong %04x %d %s%n", t[0], t[1], result);
        }

        out.println("# read op arg input result bytes-left");
        String[] inputs = {".", "00", "01", "07", "7f", "80", "ff", "0000", "fffe", "8000", "7fff", "0102",
                           "010203", "01020304", "ffffffff", "80000000", "0102030405", "0000000000000001",
                           "00000000000000", "ffffffffffffffff", "8000000000000000", "7fffffffffffffff",
                           "0000000100000000", "0102030405060708090a", "0002c080", "0002c328",
                           "0003e282ac", "0003e282", "0001", "000180", "0001c3", "0002e282", "0001f0",
                           "0001b0", "0002c08041", "00056162", "0003e2c2ac", "0003e282c2", "0006616263c3a9",
                           "0004c0804142", "0002ed9fbf", "0003eda080"};
        for (String in : inputs) readAll(out, in);
        for (int i = 0; i < 60; i++) {
            byte[] data = new byte[r.nextInt(10)];
            r.nextBytes(data);
            readAll(out, hex(data));
        }
        for (int i = 0; i < 60; i++) {
            // A count and well-formed or damaged modified UTF-8 after it.
            ByteArrayOutputStream body = new ByteArrayOutputStream();
            int n = r.nextInt(8);
            for (int k = 0; k < n; k++) {
                switch (r.nextInt(4)) {
                    case 0: body.write(r.nextInt(0x80)); break;
                    case 1: body.write(0xC0 + r.nextInt(0x20)); body.write(0x80 + r.nextInt(0x40)); break;
                    case 2: body.write(0xE0 + r.nextInt(0x10)); body.write(0x80 + r.nextInt(0x40));
                            body.write(0x80 + r.nextInt(0x40)); break;
                    default: body.write(r.nextInt(256)); break;
                }
            }
            byte[] b = body.toByteArray();
            int declared = Math.max(0, b.length + r.nextInt(3) - 1);
            ByteArrayOutputStream framed = new ByteArrayOutputStream();
            framed.write(declared >> 8);
            framed.write(declared);
            framed.write(b);
            String in = hex(framed.toByteArray());
            read(out, "readUTF", "-", in, s -> units(s.readUTF()));
        }
        for (int n : new int[] {0, 1, 3, 4, 10}) {
            for (String in : new String[] {".", "01020304"}) {
                read(out, "readFully", Integer.toString(n), in, s -> {
                    byte[] b = new byte[n];
                    s.readFully(b);
                    return hex(b);
                });
            }
        }
        for (int n : new int[] {-1, 0, 3, 5, 10}) {
            read(out, "skipBytes", Integer.toString(n), "0102030405",
                 s -> Integer.toString(s.skipBytes(n)));
        }
    }

    public static void main(String[] args) throws IOException {
        Path dir = Path.of(args.length > 0 ? args[0] : "tests/golden");
        Files.createDirectories(dir);
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("data_streams.txt")))) {
            dataStreams(out);
        }
    }
}
