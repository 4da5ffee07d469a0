-- A certificate of average earnings (ZpSumFoBol) names its person by
-- MainSpr/MainCode, not by an employee, a place or a branch, so the guard
-- chosen by columns gave it none: a clerk of one branch read and changed
-- another branch's sick-pay averages. It is now seen and written where one
-- of the person's employee cards is (ZpEmp, whose own guard filters), and
-- its lines where both their employee and their certificate are.
--
-- The correspondents' book (ZpCorr) also names a person that way; it is a
-- book of every clerk (banks, post offices, recipients of transfers), read
-- and written by all branches, so it stays unguarded, with its reason.

SELECT LwSetGuard('ZpSumFoBol', LwGuardCondition('LwVisiblePlaces',
    'MainCode IS NULL OR (MainSpr, MainCode) IN (SELECT lw_e.MainSpr, lw_e.MainCode FROM ZpEmp lw_e)'));

SELECT LwSetGuard('ZpSumFoBolLst', LwGuardCondition('LwVisiblePlaces',
    '(EmpCode IS NULL OR EXISTS (SELECT 1 FROM ZpEmp lw_e WHERE lw_e.KeyEmp = zpsumfobollst.EmpCode))'
    ' AND EXISTS (SELECT 1 FROM ZpSumFoBol lw_h WHERE lw_h.ID = zpsumfobollst.HdrCode)'));

INSERT INTO LwRowGuardExempt (TableName, Reason) VALUES
    ('zpcorr', 'the correspondents: banks, post offices and recipients, a book of every clerk')
ON CONFLICT (TableName) DO UPDATE SET Reason = EXCLUDED.Reason;

-- The administrators read every row of a guarded table (the backup copies
-- whole tables): the new guards are opened to them as the others are.
SELECT LwAdminReadsAll();
