// Writes get_random.txt: sequences of the engine's getRandom (min, max) drawn
// from java.util.Random with the same seeds. The rule is the game's
// Math.abs(r.nextInt()) % (max - min) + min, with two mends: the magnitude of
// the draw Integer.MIN_VALUE is 2^31 (Math.abs leaves it negative) and the
// span max - min is taken in 64 bits. Wherever the plain rule stays in range
// the program checks that both agree.
//
//   java tools/golden/GoldenGetRandom.java tests/golden
import java.io.IOException;
import java.io.PrintWriter;
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

public class GoldenGetRandom {
    static final long MULTIPLIER = 0x5DEECE66DL;
    static final long MASK = (1L << 48) - 1;

    static int getRandom(Random r, int min, int max) {
        if (max == min) return max;
        int v = r.nextInt();
        long span = (long) max - min;
        int mended = (int) (min + Math.abs((long) v) % span);
        boolean plainDefined = v != Integer.MIN_VALUE && span == max - min;
        if (plainDefined) {
            int plain = Math.abs(v) % (max - min) + min;
            if (plain != mended) throw new IllegalStateException("rules differ at " + v);
        }
        return mended;
    }

    // The seed whose Random's first nextInt() is Integer.MIN_VALUE.
    static long seedDrawingMinValueFirst() {
        long wanted = (0x80000000L << 16) | 0x1234;  // bits 16 to 47 of the stepped seed
        BigInteger modulus = BigInteger.ONE.shiftLeft(48);
        BigInteger inverse = BigInteger.valueOf(MULTIPLIER).modInverse(modulus);
        long scrambled = BigInteger.valueOf(wanted - 0xB).multiply(inverse).mod(modulus).longValue();
        long seed = scrambled ^ MULTIPLIER;
        if (new Random(seed).nextInt() != Integer.MIN_VALUE) throw new IllegalStateException();
        return seed;
    }

    public static void main(String[] args) throws IOException {
        Path dir = Path.of(args.length > 0 ? args[0] : "tests/golden");
        Files.createDirectories(dir);
        long[] seeds = {0, 1, 42, -1, 123456789L, 1234567, seedDrawingMinValueFirst()};
        int[][] ranges = {
            {0, 1}, {0, 2}, {0, 10}, {5, 6}, {-5, 5}, {100, 200}, {-1000, -10},
            {0, 1 << 30}, {0, Integer.MAX_VALUE}, {-1, Integer.MAX_VALUE},
            {Integer.MIN_VALUE, Integer.MAX_VALUE}, {-2000000000, 2000000000},
            {Integer.MIN_VALUE, 0}, {10, 0}, {7, 3},
        };
        try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(dir.resolve("get_random.txt")))) {
            out.println("# draws <seed> <min> <max> <value>...: getRandom(min, max) 24 times from one Random(seed)");
            out.println("# mixed <seed> <min>,<max>=<value>...: one Random(seed), a new range each draw");
            for (long seed : seeds) {
                for (int[] range : ranges) {
                    Random r = new Random(seed);
                    StringBuilder line = new StringBuilder("draws " + seed + " " + range[0] + " " + range[1]);
                    for (int i = 0; i < 24; i++) line.append(' ').append(getRandom(r, range[0], range[1]));
                    out.println(line);
                }
                Random r = new Random(seed);
                StringBuilder line = new StringBuilder("mixed " + seed);
                for (int i = 0; i < 3 * ranges.length; i++) {
                    int[] range = ranges[(i * 7) % ranges.length];
                    line.append(' ').append(range[0]).append(',').append(range[1]).append('=')
                        .append(getRandom(r, range[0], range[1]));
                }
                out.println(line);
            }
        }
    }
}
