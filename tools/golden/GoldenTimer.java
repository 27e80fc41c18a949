// Writes the golden file of the timer from the JDK's java.util.Timer: for
// each scripted scenario, one line per step with its outcome ("ok", a value,
// or the simple name of the exception thrown). Only outcomes that do not
// depend on how fast the machine runs are written.
//
//   java tools/golden/GoldenTimer.java tests/golden
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.Timer;
import java.util.TimerTask;

public class GoldenTimer {
    static PrintWriter out;

    static class Task extends TimerTask {
        final String name;
        final List<String> log;
        final List<Long> times = new ArrayList<>();
        volatile int runs;
        int cancelOnRun = -1;
        volatile boolean cancelResult;

        Task(String name, List<String> log) { this.name = name; this.log = log; }
        Task() { this(null, null); }

        public void run() {
            synchronized (times) { times.add(scheduledExecutionTime()); }
            if (log != null) synchronized (log) { log.add(name); }
            runs++;
            if (runs == cancelOnRun) cancelResult = cancel();
        }
    }

    interface Step { String run() throws Exception; }

    static void step(String scenario, String what, Step s) {
        String result;
        try {
            result = s.run();
        } catch (Exception e) {
            result = e.getClass().getSimpleName();
        }
        out.printf("%s %s %s%n", scenario, what, result);
    }

    static void waitFor(java.util.function.BooleanSupplier done) throws InterruptedException {
        long end = System.currentTimeMillis() + 10000;
        while (!done.getAsBoolean()) {
            if (System.currentTimeMillis() > end) throw new IllegalStateException("timed out");
            Thread.sleep(1);
        }
    }

    static String ok() { return "ok"; }
    static String b(boolean v) { return v ? "1" : "0"; }

    public static void main(String[] args) throws Exception {
        Path dir = Path.of(args.length > 0 ? args[0] : "tests/golden");
        Files.createDirectories(dir);
        try (PrintWriter w = new PrintWriter(Files.newBufferedWriter(dir.resolve("timer.txt")))) {
            out = w;
            out.println("# scenario step outcome");
            scenarios();
        }
        System.exit(0);
    }

    static void scenarios() throws Exception {
        long far = 100000;
        {
            Timer timer = new Timer();
            Task t = new Task();
            step("twice", "scheduledExecutionTimeVirgin", () -> Long.toString(t.scheduledExecutionTime()));
            step("twice", "schedule", () -> { timer.schedule(t, far); return ok(); });
            step("twice", "scheduleAgain", () -> { timer.schedule(t, far); return ok(); });
            step("twice", "scheduleAtFixedRateAgain", () -> { timer.scheduleAtFixedRate(t, far, 5); return ok(); });
            step("twice", "cancel", () -> b(t.cancel()));
            step("twice", "cancelAgain", () -> b(t.cancel()));
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t = new Task();
            step("arguments", "negativeDelay", () -> { timer.schedule(t, -1); return ok(); });
            step("arguments", "negativeDelayPeriodic", () -> { timer.schedule(t, -1, 10); return ok(); });
            step("arguments", "negativeDelayFixedRate", () -> { timer.scheduleAtFixedRate(t, -1, 10); return ok(); });
            step("arguments", "zeroPeriod", () -> { timer.schedule(t, 0, 0); return ok(); });
            step("arguments", "negativePeriod", () -> { timer.schedule(t, 0, -1); return ok(); });
            step("arguments", "zeroPeriodFixedRate", () -> { timer.scheduleAtFixedRate(t, 0, 0); return ok(); });
            step("arguments", "zeroPeriodDate", () -> { timer.schedule(t, new Date(far), 0); return ok(); });
            step("arguments", "negativePeriodDateFixedRate", () -> { timer.scheduleAtFixedRate(t, new Date(far), -5); return ok(); });
            step("arguments", "negativeTime", () -> { timer.schedule(t, new Date(-1)); return ok(); });
            step("arguments", "negativeTimePeriodic", () -> { timer.schedule(t, new Date(-1), 10); return ok(); });
            step("arguments", "negativeTimeFixedRate", () -> { timer.scheduleAtFixedRate(t, new Date(-5), 10); return ok(); });
            step("arguments", "stillVirgin", () -> { timer.schedule(t, far); return ok(); });
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t = new Task();
            step("cancelVirgin", "cancel", () -> b(t.cancel()));
            step("cancelVirgin", "schedule", () -> { timer.schedule(t, 0); return ok(); });
            step("cancelVirgin", "cancelAgain", () -> b(t.cancel()));
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t = new Task();
            step("oneShot", "schedule", () -> { timer.schedule(t, 0); return ok(); });
            waitFor(() -> t.runs == 1);
            Thread.sleep(50);
            step("oneShot", "runs", () -> Integer.toString(t.runs));
            step("oneShot", "cancelAfterRun", () -> b(t.cancel()));
            step("oneShot", "scheduleAgain", () -> { timer.schedule(t, 0); return ok(); });
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t = new Task();
            step("periodicCancel", "schedule", () -> { timer.schedule(t, 0, 5); return ok(); });
            waitFor(() -> t.runs >= 2);
            step("periodicCancel", "cancel", () -> b(t.cancel()));
            Thread.sleep(20);  // a run under way when cancel came ends
            int runs = t.runs;
            Thread.sleep(50);
            step("periodicCancel", "stopped", () -> b(t.runs == runs));
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t = new Task();
            t.cancelOnRun = 3;
            step("cancelInRun", "schedule", () -> { timer.scheduleAtFixedRate(t, 0, 5); return ok(); });
            waitFor(() -> t.runs >= 3);
            Thread.sleep(50);
            step("cancelInRun", "runs", () -> Integer.toString(t.runs));
            step("cancelInRun", "cancelResult", () -> b(t.cancelResult));
            timer.cancel();
        }
        {
            // Fixed rate from a first time in the past: the missed runs follow
            // at once, each at its own scheduled time.
            Timer timer = new Timer();
            Task t = new Task();
            long first = System.currentTimeMillis() - 50;
            step("fixedRate", "schedule", () -> { timer.scheduleAtFixedRate(t, new Date(first), 10); return ok(); });
            waitFor(() -> t.runs >= 6);
            t.cancel();
            for (int i = 0; i < 6; i++) {
                int k = i;
                step("fixedRate", "run" + k, () -> Long.toString(t.times.get(k) - first));
            }
            timer.cancel();
        }
        {
            // Fixed delay from the same past time: one run now (a fixed-delay
            // task's scheduled time is when it actually ran), then each at
            // least a period after the previous run.
            Timer timer = new Timer();
            Task t = new Task();
            long first = System.currentTimeMillis() - 50;
            step("fixedDelay", "schedule", () -> { timer.schedule(t, new Date(first), 10); return ok(); });
            waitFor(() -> t.runs >= 4);
            t.cancel();
            step("fixedDelay", "run0NotBeforeScheduling", () -> b(t.times.get(0) - first >= 50));
            step("fixedDelay", "gapsAtLeastPeriod", () -> {
                boolean all = true;
                for (int i = 1; i < 4; i++) all &= t.times.get(i) - t.times.get(i - 1) >= 10;
                return b(all);
            });
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            List<String> log = new ArrayList<>();
            Task a = new Task("a", log), b = new Task("b", log), c = new Task("c", log);
            step("order", "schedule", () -> {
                timer.schedule(a, 300);
                timer.schedule(b, 100);
                timer.schedule(c, 200);
                return ok();
            });
            waitFor(() -> a.runs + b.runs + c.runs == 3);
            step("order", "ran", () -> String.join("", log));
            timer.cancel();
        }
        {
            Timer timer = new Timer();
            Task t1 = new Task(), t2 = new Task(), t3 = new Task();
            step("timerCancel", "schedule", () -> { timer.schedule(t1, far); return ok(); });
            step("timerCancel", "schedulePeriodic", () -> { timer.schedule(t2, far, 10); return ok(); });
            step("timerCancel", "cancelTimer", () -> { timer.cancel(); return ok(); });
            step("timerCancel", "cancelTimerAgain", () -> { timer.cancel(); return ok(); });
            step("timerCancel", "scheduleOnCancelled", () -> { timer.schedule(t3, 0); return ok(); });
            step("timerCancel", "taskStillScheduled", () -> b(t1.cancel()));
            Timer second = new Timer();
            step("timerCancel", "reuseScheduledTask", () -> { second.schedule(t2, 0); return ok(); });
            step("timerCancel", "reuseCancelledTask", () -> { second.schedule(t1, 0); return ok(); });
            step("timerCancel", "scheduleRefusedTask", () -> { second.schedule(t3, 0); return ok(); });
            waitFor(() -> t3.runs == 1);
            step("timerCancel", "refusedTaskRan", () -> Integer.toString(t3.runs));
            second.cancel();
        }
    }
}
