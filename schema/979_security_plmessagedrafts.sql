-- A mail-like message that is still its author's draft (Status 0) was read
-- by the user it was addressed to before it was sent: what the author had
-- not yet decided to say. The addressee now reads a message once it is
-- sent; the author and the administrators read it always.

DROP POLICY IF EXISTS PlMessages_Read ON PlMessages;
CREATE POLICY PlMessages_Read ON PlMessages FOR SELECT
    USING (SrcUsrCode = (SELECT LwMesUsrCode())
           OR (DstUsrCode = (SELECT LwMesUsrCode()) AND COALESCE(Status, 0) <> 0)
           OR (SELECT LwMesIsAdmin()));
