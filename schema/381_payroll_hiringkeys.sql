-- A person is hired once: whatever road writes the cards, a person has at
-- most one main payroll card in a place and one tax card a year. A database
-- that holds more already is not changed behind the accountant's back: the
-- update stops and names the person, so that the cards are put right first.

DO $$
DECLARE
    dup record;
BEGIN
    SELECT MainSpr, MainCode, Place, string_agg(TabNum, ', ' ORDER BY KeyEmp) AS Numbers INTO dup
    FROM ZpEmp
    WHERE FlgMain = 1 AND MainCode IS NOT NULL
    GROUP BY MainSpr, MainCode, Place
    HAVING count(*) > 1
    LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'У сотрудника % несколько главных карточек в расчетном месте %: таб.№ %',
            dup.MainCode, dup.Place, dup.Numbers;
    END IF;
    SELECT MainSpr, MainCode, iYear, string_agg(COALESCE(CardNum::text, '-'), ', ' ORDER BY CardKey) AS Numbers
        INTO dup
    FROM IncCards
    WHERE MainCode IS NOT NULL
    GROUP BY MainSpr, MainCode, iYear
    HAVING count(*) > 1
    LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'У сотрудника % несколько налоговых карточек за % год: № %', dup.MainCode, dup.iYear, dup.Numbers;
    END IF;
END $$;

CREATE UNIQUE INDEX IF NOT EXISTS ZpEmp_MainCard ON ZpEmp (MainSpr, MainCode, Place) WHERE FlgMain = 1;
CREATE UNIQUE INDEX IF NOT EXISTS IncCards_PersonYear ON IncCards (MainSpr, MainCode, iYear);
