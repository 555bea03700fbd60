package com.mervalon.nativechecks;

import java.io.File;
import java.util.Map;

/**
 * Calls every native of the deliverables through the JVM it runs in and
 * checks the results: the registry and window natives of the bridge
 * (Kelbrin.dll in a 32-bit JVM, Kelbrin64.dll in a 64-bit one) and, in a
 * 64-bit JVM, the time-zone and elevated-start natives of Ostrel64.dll.
 * Prints one line per check and a closing count, and ends with 1 when a
 * check failed.
 *
 * <p>System properties (java-checks.cmd sets them):
 * <ul>
 * <li>checks.win32, checks.win64: the folders that hold Kelbrin.dll, and
 * Kelbrin64.dll, Ostrel64.dll and ostrel_marker.exe;</li>
 * <li>checks.windowStyle: window_style.exe, which reads a window's style
 * words (optional);</li>
 * <li>checks.elevation: "elevated" or "uac-off" when the shell's elevation
 * needs no prompt here, anything else when it would ask.</li>
 * </ul>
 */
public final class NativeChecks {
    /** Longest time the whole program may take before it ends itself. */
    static final long WATCHDOG_MILLIS = 300000;

    private NativeChecks() {
    }

    public static void main(String[] args) {
        startWatchdog(Thread.currentThread());
        Report report = new Report("java-checks");
        String model = System.getProperty("sun.arch.data.model", "");
        report.note("runtime: " + System.getProperty("java.vm.name") + " " + System.getProperty("java.version")
                + ", " + model + "-bit, " + System.getProperty("os.name") + " " + System.getProperty("os.version")
                + " " + System.getProperty("os.arch"));
        try {
            runAll(report, model);
        } catch (Throwable thrown) {
            report.fail("java-checks", "ended early: " + Report.describe(thrown));
            thrown.printStackTrace(System.out);
        }
        report.close();
        // A frame that was shown keeps the AWT threads alive: end explicitly.
        System.exit(report.failed() == 0 ? 0 : 1);
    }

    private static void runAll(Report report, String model) {
        boolean is64 = "64".equals(model);
        if (!is64 && !"32".equals(model)) {
            report.fail("bridge.load", "unknown word size \"" + model + "\" (sun.arch.data.model)");
            return;
        }
        File bridge = is64 ? new File(folder("checks.win64"), "Kelbrin64.dll")
                : new File(folder("checks.win32"), "Kelbrin.dll");
        if (load(report, "bridge.load", bridge)) {
            RegistryChecks.run(report);
            WindowChecks.run(report, System.getProperty("checks.windowStyle"));
        } else {
            report.fail("registry", "not run: " + bridge.getName() + " did not load");
            report.fail("window", "not run: " + bridge.getName() + " did not load");
        }

        if (!is64) {
            report.skip("ostrel", "Ostrel64.dll serves 64-bit runtimes only; this one is 32-bit");
            return;
        }
        File ostrel = new File(folder("checks.win64"), "Ostrel64.dll");
        if (load(report, "ostrel.load", ostrel)) {
            TimeZoneChecks.run(report);
            ElevationChecks.run(report, new File(folder("checks.win64"), "ostrel_marker.exe"),
                    System.getProperty("checks.elevation", ""));
        } else {
            report.fail("ostrel", "not run: " + ostrel.getName() + " did not load");
        }
    }

    private static String folder(String property) {
        String value = System.getProperty(property);
        if (value == null || value.isEmpty()) {
            throw new IllegalStateException("the system property " + property + " is not set");
        }
        return value;
    }

    /** Loads a library by its full path; any failure is the check's FAIL. */
    private static boolean load(Report report, String name, File library) {
        boolean[] loaded = {false};
        report.run(name, () -> {
            Report.expect(library.isFile(), library + " does not exist");
            System.load(library.getAbsolutePath());
            loaded[0] = true;
        });
        return loaded[0];
    }

    /**
     * Ends the program with a FAIL line and the main thread's stack when it
     * runs longer than WATCHDOG_MILLIS (a native or a window that never
     * answers), so that the caller never waits for ever.
     */
    private static void startWatchdog(final Thread main) {
        Thread watchdog = new Thread("checks-watchdog") {
            @Override
            public void run() {
                try {
                    Thread.sleep(WATCHDOG_MILLIS);
                } catch (InterruptedException e) {
                    return;
                }
                System.out.println("FAIL watchdog: the checks did not end within " + WATCHDOG_MILLIS / 1000
                        + " s; the main thread was at:");
                for (Map.Entry<Thread, StackTraceElement[]> entry : Thread.getAllStackTraces().entrySet()) {
                    if (entry.getKey() != main) {
                        continue;
                    }
                    for (StackTraceElement frame : entry.getValue()) {
                        System.out.println("\tat " + frame);
                    }
                }
                System.out.println("java-checks: ended by the watchdog");
                System.out.flush();
                Runtime.getRuntime().halt(3);
            }
        };
        watchdog.setDaemon(true);
        watchdog.start();
    }
}
