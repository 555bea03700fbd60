package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expect;
import static com.mervalon.nativechecks.Report.expectEqual;

import com.mervalon.brokerage.quessel.gui.winterface.WInterface;
import com.mervalon.util.win32.WindowsHandling;
import java.awt.Frame;
import java.awt.GraphicsEnvironment;

/**
 * The window natives on a real, visible java.awt.Frame with a title of its
 * own. Loaded only where the runtime has AWT. window_style.exe, when given,
 * reads the window's style words from outside the JVM, so that the checks
 * see the maximize box and the topmost band themselves, not only the
 * natives' results.
 */
final class FrameChecks {
    static final int WS_MAXIMIZEBOX = 0x00010000;
    static final int WS_EX_TOPMOST = 0x00000008;
    static final long WINDOW_WAIT_MILLIS = 10000;

    /** Umlauts, a dash and a character beyond U+FFFF: the title reaches Windows whole. */
    private final String title = "Zantiq B\u00f6rse \u2013 \u00dcbersicht \ud834\udd1e " + System.nanoTime();
    private final String windowStyleExe;
    private Frame frame;
    private int hwnd;

    private FrameChecks(String windowStyleExe) {
        this.windowStyleExe = windowStyleExe;
    }

    static boolean headless() {
        return GraphicsEnvironment.isHeadless();
    }

    static void run(Report report, String windowStyleExe) {
        FrameChecks checks = new FrameChecks(windowStyleExe);
        try {
            report.run("window.getHwnd", checks::showAndFind);
            if (checks.hwnd == 0) {
                report.fail("window.frame", "not run: the frame's window was not found");
                return;
            }
            report.run("window.topmost", checks::topmost);
            report.run("window.setDisableMaximize", checks::disableMaximize);
        } finally {
            if (checks.frame != null) {
                checks.frame.dispose();
            }
        }
    }

    private void showAndFind() throws InterruptedException {
        frame = new Frame(title);
        frame.setBounds(120, 120, 480, 320);
        frame.setResizable(true);
        frame.setVisible(true);
        long deadline = System.currentTimeMillis() + WINDOW_WAIT_MILLIS;
        while ((hwnd = WInterface.getHwnd(title)) == 0 && System.currentTimeMillis() < deadline) {
            Thread.sleep(50);
        }
        expect(hwnd != 0, "getHwnd(" + Report.quote(title) + ") gave 0 for " + WINDOW_WAIT_MILLIS / 1000 + " s");
        expectEqual(hwnd, WInterface.getHwnd(title.toUpperCase()), "getHwnd of the title in capitals");
    }

    private void topmost() throws Exception {
        expect(WInterface.setTopmost(hwnd) != 0, "setTopmost gave 0");
        if (windowStyleExe != null) {
            expect((styles()[1] & WS_EX_TOPMOST) != 0, "WS_EX_TOPMOST is not set after setTopmost");
        }
        expect(WInterface.setNotTopmost(hwnd) != 0, "setNotTopmost gave 0");
        if (windowStyleExe != null) {
            expect((styles()[1] & WS_EX_TOPMOST) == 0, "WS_EX_TOPMOST is still set after setNotTopmost");
        }
    }

    private void disableMaximize() throws Exception {
        int before = windowStyleExe != null ? styles()[0] : 0;
        if (windowStyleExe != null) {
            expect((before & WS_MAXIMIZEBOX) != 0, "the resizable frame has no maximize box to begin with");
        }
        expectEqual(true, WindowsHandling.setDisableMaximize(frame), "setDisableMaximize");
        expectEqual(title, frame.getTitle(), "the frame's title afterwards");
        // The window carries its own title again: the lookup finds the same window.
        expectEqual(hwnd, WInterface.getHwnd(title), "getHwnd after setDisableMaximize");
        if (windowStyleExe != null) {
            int after = styles()[0];
            expectEqual(hex(before & ~WS_MAXIMIZEBOX), hex(after), "the style word afterwards");
        }
    }

    /** The window's style and extended style, as window_style.exe reads them. */
    private int[] styles() throws Exception {
        Programs.Result read = Programs.run(windowStyleExe, Integer.toString(hwnd));
        String[] words = read.output.trim().split("\\s+");
        expect(read.exitCode == 0 && words.length == 2,
                "window_style.exe " + hwnd + " gave exit code " + read.exitCode + ": " + read.output.trim());
        return new int[] {(int) Long.parseLong(words[0], 16), (int) Long.parseLong(words[1], 16)};
    }

    private static String hex(int value) {
        return String.format("0x%08X", value);
    }
}
