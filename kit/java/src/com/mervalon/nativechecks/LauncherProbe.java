package com.mervalon.nativechecks;

import com.mervalon.util.win32.RegistryKeys;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;

/**
 * Started by Lorvex.exe through portable.properties in the launcher test:
 * says on standard output and standard error that it runs (both reach the
 * diagnostic log), loads the bridge it is given, asks it one registry
 * question, and writes the outcome to a file in its working directory:
 * "ok ..." or "failed: ...".
 *
 * <p>usage: LauncherProbe BRIDGE-DLL OUTCOME-FILE
 */
public final class LauncherProbe {
    static final String STARTED = "launcher-probe: started";
    static final String STDERR = "launcher-probe: standard error reaches the log too";

    private LauncherProbe() {
    }

    public static void main(String[] args) throws IOException {
        File outcome = new File(args.length > 1 ? args[1] : "launcher-probe.txt");
        System.out.println(STARTED + " in " + System.getProperty("user.dir") + ", Java "
                + System.getProperty("java.version") + ", " + System.getProperty("sun.arch.data.model") + "-bit");
        System.err.println(STDERR);
        String result;
        try {
            if (args.length != 2) {
                throw new IllegalArgumentException("usage: LauncherProbe BRIDGE-DLL OUTCOME-FILE");
            }
            File bridge = new File(args[0]);
            System.load(bridge.getAbsolutePath());
            String[] names = RegistryKeys.of(RegistryKeys.HKEY_CURRENT_USER, "Software").getSubkeysNames();
            if (names == null) {
                throw new IllegalStateException("getSubkeysNames of HKEY_CURRENT_USER\\Software gave null");
            }
            result = "ok " + bridge.getName() + " answered: HKEY_CURRENT_USER\\Software has " + names.length
                    + " subkeys";
        } catch (Throwable thrown) {
            thrown.printStackTrace();
            result = "failed: " + Report.describe(thrown);
        }
        System.out.println("launcher-probe: " + result);
        try (OutputStream out = new FileOutputStream(outcome)) {
            out.write((result + "\r\n").getBytes(StandardCharsets.UTF_8));
        }
        System.exit(result.startsWith("ok") ? 0 : 1);
    }
}
