package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expect;
import static com.mervalon.nativechecks.Report.expectEqual;

import com.mervalon.brokerage.quessel.gui.winterface.WInterface;
import com.mervalon.util.win32.WindowsHandling;
import java.util.ArrayList;
import java.util.List;

/**
 * The window natives: first with no window at all (every runtime can run
 * these: setDisableMaximize calls back into any object with getTitle and
 * setTitle), then on a real java.awt.Frame where the runtime has AWT and a
 * display ({@link FrameChecks}).
 */
final class WindowChecks {
    private WindowChecks() {
    }

    /** An object with a title and no window: records every title it is given. */
    public static final class Titled {
        final List<String> given = new ArrayList<>();
        private final String refuse;
        String title;

        Titled(String title, String refuse) {
            this.title = title;
            this.refuse = refuse;
        }

        public String getTitle() {
            return title;
        }

        public void setTitle(String title) {
            given.add(title);
            if (refuse != null && title != null && title.startsWith(refuse)) {
                throw new IllegalStateException("this object refuses the title " + title);
            }
            this.title = title;
        }
    }

    static void run(Report report, String windowStyleExe) {
        String nobody = "no window has this title " + System.nanoTime();
        report.run("window.no-window", () -> {
            expectEqual(0, WInterface.getHwnd(nobody), "getHwnd of a title no window has");
            expectEqual(0, WInterface.getHwnd(null), "getHwnd(null)");
            expectEqual(0, WInterface.setTopmost(0), "setTopmost(0)");
            expectEqual(0, WInterface.setNotTopmost(0), "setNotTopmost(0)");
        });
        report.run("window.setDisableMaximize-callbacks", () -> {
            // No window carries the temporary title: false, and the very
            // title object that getTitle gave is back.
            Titled titled = new Titled(nobody, null);
            expectEqual(false, WindowsHandling.setDisableMaximize(titled), "setDisableMaximize");
            expect(titled.title == nobody, "the title is not the object getTitle gave: " + titled.title);
            expectEqual(2, titled.given.size(), "setTitle calls");
            expect(titled.given.get(0).matches("W:[A-P]{8}A{10}"),
                    "the temporary title " + Report.quote(titled.given.get(0)) + " is not W: and 18 letters A-P");
            Titled untitled = new Titled(null, null);
            expectEqual(false, WindowsHandling.setDisableMaximize(untitled), "setDisableMaximize, null title");
            expectEqual(null, untitled.title, "the null title afterwards");
            expectEqual(false, WindowsHandling.setDisableMaximize(null), "setDisableMaximize(null)");
        });
        report.run("window.setDisableMaximize-exceptions", () -> {
            // The JVM's exception reaches the caller: the native neither
            // clears it nor makes a JNI call while it is pending.
            try {
                WindowsHandling.setDisableMaximize(new Object());
                throw new Report.Failed("no NoSuchMethodError for an object without getTitle");
            } catch (NoSuchMethodError expected) {
                // as documented
            }
            Titled refusing = new Titled(nobody, "W:");
            try {
                WindowsHandling.setDisableMaximize(refusing);
                throw new Report.Failed("setTitle's exception did not reach the caller");
            } catch (IllegalStateException expected) {
                expectEqual(1, refusing.given.size(), "setTitle calls after the one that threw");
                expect(refusing.title == nobody, "the title changed: " + refusing.title);
            }
        });

        String missing = missingAwt();
        if (missing != null) {
            report.skip("window.frame", missing);
            return;
        }
        FrameChecks.run(report, windowStyleExe);
    }

    /** Why no frame can be shown here, or null when one can. */
    private static String missingAwt() {
        try {
            Class.forName("java.awt.Frame");
        } catch (ClassNotFoundException | LinkageError e) {
            return "this runtime has no AWT (java.awt.Frame: " + Report.describe(e) + ")";
        }
        if (FrameChecks.headless()) {
            return "this runtime is headless (java.awt.GraphicsEnvironment.isHeadless)";
        }
        return null;
    }
}
