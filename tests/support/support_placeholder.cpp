// Test support code is added here by the suites that need it.
