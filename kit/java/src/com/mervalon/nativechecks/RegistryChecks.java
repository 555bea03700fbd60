package com.mervalon.nativechecks;

import static com.mervalon.nativechecks.Report.expect;
import static com.mervalon.nativechecks.Report.expectEqual;
import static com.mervalon.util.win32.RegistryKeys.HKEY_CURRENT_USER;

import com.mervalon.util.win32.RegistryKey;
import com.mervalon.util.win32.RegistryKeys;
import java.nio.charset.Charset;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;
import java.util.function.Supplier;

/**
 * The seven RegistryKey natives on a key of the checks' own below
 * HKEY_CURRENT_USER\Software, with a name of its own for each run. reg.exe,
 * which knows nothing of the natives, confirms what they did; it also
 * removes the key when the natives leave it behind.
 */
final class RegistryChecks {
    /**
     * More names than the 16 local references the JNI guarantees a native,
     * and than the 32 past which HotSpot's -Xcheck:jni warns (the size of
     * its block of local references): a native that holds one reference per
     * name makes the strict run fail.
     */
    static final int NAMES = 40;
    static final int LONG_PATH = 20000;

    private final String base;
    private final RegistryKey key;
    private final List<String> valueNames = new ArrayList<>();
    private final List<String> subkeyNames = new ArrayList<>();

    private RegistryChecks(String base) {
        this.base = base;
        this.key = RegistryKeys.of(HKEY_CURRENT_USER, base);
        for (int i = 0; i < NAMES; ++i) {
            valueNames.add(String.format("value%02d", i));
            subkeyNames.add(String.format("sub%02d", i));
        }
    }

    static void run(Report report) {
        String base = "Software\\ZantiqNativeChecks-" + Long.toHexString(System.currentTimeMillis()) + "-"
                + Integer.toHexString(System.identityHashCode(new Object()));
        report.note("registry key: HKEY_CURRENT_USER\\" + base);
        RegistryChecks checks = new RegistryChecks(base);
        try {
            report.run("registry.create", checks::create);
            report.run("registry.setValue", checks::setValues);
            report.run("registry.getValuesNames", checks::listValues);
            report.run("registry.getValue", checks::readValues);
            report.run("registry.subkeys", checks::subkeys);
            report.run("registry.null-and-empty", checks::nullAndEmpty);
            report.run("registry.long-path", checks::longPath);
            report.run("registry.text-beyond-ascii", checks::textBeyondAscii);
            report.run("registry.deleteValue", checks::deleteValues);
            report.run("registry.delete", checks::deleteKeys);
        } finally {
            report.run("registry.cleanup", checks::cleanup);
        }
    }

    private String dataOf(int i) {
        // Stored as REG_EXPAND_SZ and read back unexpanded.
        return "data " + i + " %SystemRoot%\\x";
    }

    private RegistryKey subkey(String name) {
        return RegistryKeys.of(HKEY_CURRENT_USER, base + "\\" + name);
    }

    private void create() throws Exception {
        expectEqual(false, key.create(), "create() (false means success)");
        expectEqual(0, Programs.reg("query", base).exitCode, "reg query of the new key, exit code");
        expectEqual(false, key.create(), "create() of the key that exists now");
    }

    private void setValues() throws Exception {
        for (int i = 0; i < NAMES; ++i) {
            expectEqual(true, key.setValue(valueNames.get(i), dataOf(i)), "setValue(" + valueNames.get(i) + ")");
        }
        Programs.Result shown = Programs.reg("query", base, "/v", valueNames.get(3));
        expectEqual(0, shown.exitCode, "reg query /v " + valueNames.get(3) + ", exit code");
        expect(shown.output.contains("REG_EXPAND_SZ") && shown.output.contains(dataOf(3)),
                "reg query shows no REG_EXPAND_SZ " + Report.quote(dataOf(3)) + ": " + shown.output.trim());
    }

    private void listValues() throws InterruptedException {
        expectEqual(new TreeSet<>(valueNames), sorted(onFreshThread(key::getValuesNames)), "getValuesNames()");
    }

    private void readValues() {
        for (int i = 0; i < NAMES; ++i) {
            expectEqual(dataOf(i), key.getValue(valueNames.get(i)), "getValue(" + valueNames.get(i) + ")");
        }
        expectEqual(null, key.getValue("no such value"), "getValue of a missing value");
    }

    private void subkeys() throws InterruptedException {
        for (String name : subkeyNames) {
            expectEqual(false, subkey(name).create(), "create() of " + name);
        }
        expectEqual(new TreeSet<>(subkeyNames), sorted(onFreshThread(key::getSubkeysNames)), "getSubkeysNames()");
        RegistryKey empty = subkey(subkeyNames.get(0));
        expectEqual(0, lengthOf(empty.getSubkeysNames()), "getSubkeysNames() of a key without subkeys");
        expectEqual(0, lengthOf(empty.getValuesNames()), "getValuesNames() of a key without values");
    }

    /** Null and empty names and data: the failure value, and nothing written. */
    private void nullAndEmpty() {
        String name = valueNames.get(0);
        expectEqual(null, key.getValue(null), "getValue(null)");
        expectEqual(null, key.getValue(""), "getValue(\"\")");
        expectEqual(false, key.setValue(null, "x"), "setValue(null, \"x\")");
        expectEqual(false, key.setValue("", "x"), "setValue(\"\", \"x\")");
        expectEqual(false, key.setValue("unwritten", null), "setValue(\"unwritten\", null)");
        expectEqual(false, key.setValue("unwritten", ""), "setValue(\"unwritten\", \"\")");
        expectEqual(false, key.deleteValue(null), "deleteValue(null)");
        expectEqual(false, key.deleteValue(""), "deleteValue(\"\")");

        RegistryKey noPath = RegistryKeys.of(HKEY_CURRENT_USER, null);
        expectEqual(false, noPath.create(), "create() with a null path");
        expectEqual(false, noPath.delete(), "delete() with a null path");
        expectEqual(null, noPath.getValue(name), "getValue() with a null path");
        expectEqual(null, noPath.getValuesNames(), "getValuesNames() with a null path");
        expectEqual(null, noPath.getSubkeysNames(), "getSubkeysNames() with a null path");
        expectEqual(false, noPath.setValue(name, "x"), "setValue() with a null path");

        expectEqual(new TreeSet<>(valueNames), sorted(key.getValuesNames()), "the values afterwards");
    }

    /** A path of 20,000 characters: the failure value of each native, without an exception. */
    private void longPath() {
        StringBuilder path = new StringBuilder(base).append('\\');
        while (path.length() < LONG_PATH) {
            path.append('x');
        }
        RegistryKey tooLong = RegistryKeys.of(HKEY_CURRENT_USER, path.toString());
        expectEqual(null, tooLong.getValue(valueNames.get(0)), "getValue()");
        expectEqual(null, tooLong.getValuesNames(), "getValuesNames()");
        expectEqual(null, tooLong.getSubkeysNames(), "getSubkeysNames()");
        expectEqual(false, tooLong.setValue("name", "data"), "setValue()");
        expectEqual(false, tooLong.deleteValue("name"), "deleteValue()");
        expectEqual(true, tooLong.create(), "create() (true means failure)");
        expectEqual(true, tooLong.delete(), "delete() (true means failure)");
        expectEqual(new TreeSet<>(subkeyNames), sorted(key.getSubkeysNames()), "the subkeys afterwards");
    }

    /**
     * Text beyond ASCII, as another program stores it (reg.exe, through the
     * wide functions) and as the client stores it itself (setValue): each
     * reads back whole, and the other program's value is found, read and
     * deleted by its name. Characters the system's ANSI code page lacks
     * can't pass the natives' ANSI functions: the check then says so.
     */
    private void textBeyondAscii() throws Exception {
        String name = "Gr\u00f6\u00dfe";
        String data = "Preis 5\u20ac \u2013 K\u00f6ln \u201eDom\u201c";
        Charset ansi = Charset.forName(System.getProperty("sun.jnu.encoding", "Cp1252"));
        if (!ansi.newEncoder().canEncode(name + data)) {
            throw new Report.Skip("the ANSI code page " + ansi + " can't hold " + Report.quote(name + " " + data));
        }
        expectEqual(0, Programs.reg("add", base, "/v", name, "/t", "REG_SZ", "/d", data, "/f").exitCode,
                "reg add /v " + Report.quote(name) + ", exit code");
        expect(sorted(key.getValuesNames()).contains(name), "getValuesNames() lists no " + Report.quote(name));
        expectEqual(data, key.getValue(name), "getValue(" + Report.quote(name) + ") of a value reg.exe stored");
        expectEqual(true, key.deleteValue(name), "deleteValue(" + Report.quote(name) + ")");
        expectEqual(null, key.getValue(name), "getValue(" + Report.quote(name) + ") after deleteValue");

        // What the client stores itself keeps its bytes (modified UTF-8 through
        // the ANSI functions) and reads back as it was, where the code page
        // takes every byte as a character of its own.
        if (ansi.newEncoder().maxBytesPerChar() > 1) {
            return;
        }
        String own = "J\u00fcrgen \u20ac \u4e2d";
        expectEqual(true, key.setValue(own, own), "setValue(" + Report.quote(own) + ")");
        expectEqual(own, key.getValue(own), "getValue(" + Report.quote(own) + ")");
        expect(sorted(key.getValuesNames()).contains(own), "getValuesNames() lists no " + Report.quote(own));
        expectEqual(true, key.deleteValue(own), "deleteValue(" + Report.quote(own) + ")");
    }

    private void deleteValues() {
        for (String name : valueNames) {
            expectEqual(true, key.deleteValue(name), "deleteValue(" + Report.quote(name) + ")");
        }
        expectEqual(false, key.deleteValue(valueNames.get(0)), "deleteValue() of a deleted value");
        expectEqual(0, lengthOf(key.getValuesNames()), "getValuesNames() after deleting them all");
    }

    private void deleteKeys() throws Exception {
        for (String name : subkeyNames) {
            expectEqual(false, subkey(name).delete(), "delete() of " + name + " (false means success)");
        }
        expectEqual(false, key.delete(), "delete() of the key");
        expectEqual(1, Programs.reg("query", base).exitCode, "reg query of the deleted key, exit code");
        expectEqual(true, key.delete(), "delete() of the deleted key");
        expectEqual(null, key.getValuesNames(), "getValuesNames() of the deleted key");
    }

    /** The key is gone at the end, whatever failed before; reg.exe removes what is left. */
    private void cleanup() throws Exception {
        if (Programs.reg("query", base).exitCode != 0) {
            return;
        }
        Programs.Result removed = Programs.reg("delete", base, "/f");
        throw new Report.Failed("the natives left HKEY_CURRENT_USER\\" + base + " behind; reg delete "
                + (removed.exitCode == 0 ? "removed it" : "failed too: " + removed.output.trim()));
    }

    /**
     * Calls an enumeration on a thread of its own. HotSpot's -Xcheck:jni
     * warns about too many local references once per thread and then
     * raises that thread's limit: on a fresh thread each enumeration gets a
     * warning of its own.
     */
    private static String[] onFreshThread(Supplier<String[]> enumeration) throws InterruptedException {
        String[][] names = {null};
        Throwable[] thrown = {null};
        Thread thread = new Thread(() -> {
            try {
                names[0] = enumeration.get();
            } catch (Throwable e) {
                thrown[0] = e;
            }
        }, "registry-enumeration");
        thread.start();
        thread.join();
        if (thrown[0] instanceof RuntimeException) {
            throw (RuntimeException) thrown[0];
        }
        if (thrown[0] != null) {
            throw (Error) thrown[0];
        }
        return names[0];
    }

    private static TreeSet<String> sorted(String[] names) {
        expect(names != null, "null instead of an array");
        expect(!Arrays.asList(names).contains(null), "a null name in " + Arrays.toString(names));
        return new TreeSet<>(Arrays.asList(names));
    }

    private static int lengthOf(String[] names) {
        expect(names != null, "null instead of an array");
        return names.length;
    }
}
