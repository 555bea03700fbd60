package com.mervalon.util.win32;

/**
 * Makes RegistryKey objects for the checks: its fields are package-private,
 * so this helper lives in its package.
 */
public final class RegistryKeys {
    public static final int HKEY_CURRENT_USER = 0x80000001;

    private RegistryKeys() {
    }

    public static RegistryKey of(int root, String path) {
        RegistryKey key = new RegistryKey();
        key.hKey = root;
        key.path = path;
        return key;
    }
}
